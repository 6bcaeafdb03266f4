#pragma once

// Shared by the benchmarks: order statistics, reading our own memory figures,
// and the RESULT lines that run.sh gathers into the summary block.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        throw std::runtime_error("median of no values");
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Nearest rank: the smallest value with at least p percent at or below it.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        throw std::runtime_error("percentile of no values");
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * values.size()));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// A field of /proc/self/status in kB, e.g. "VmRSS" or "VmHWM".
inline long statusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    throw std::runtime_error("no " + field + " in /proc/self/status");
}

// One figure against its upper limit. The verdict is printed, never turned
// into an exit status: a miss on a busy machine is news, not a broken build.
inline void result(const std::string& figure, double value, double limit, const char* unit, int decimals)
{
    std::printf("RESULT|%s|%.*f %s|<= %.*f %s|%s\n", figure.c_str(), decimals, value, unit, decimals, limit, unit,
                value <= limit ? "PASS" : "MISS");
    std::fflush(stdout);
}

// A figure shown in the summary for context, with no target of its own.
inline void info(const std::string& figure, double value, const char* unit, int decimals)
{
    std::printf("RESULT|%s|%.*f %s|-|-\n", figure.c_str(), decimals, value, unit);
    std::fflush(stdout);
}

} // namespace bench
