// Pictures at the bound on decoding, on Linux (libpng) and under Wine (WIC):
// `picture_decoding write <folder>` writes them, `picture_decoding load
// <file>` loads one as the game does, in a process of its own, and prints
// the time it took and, on Windows, the process's peak working set. On Linux
// the peak is read by `/usr/bin/time -v` around the load.
#include "core/Application.h"
#include "core/pictures/PictureCheck.h"
#include "png/Png.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#endif

namespace {

struct Case
{
    const char* file;
    int side, depth, colourType;
};

const Case cases[] = {
    {"rgba16_3344.png", 3344, 16, 6},
    {"greyalpha16_4096.png", 4096, 16, 4},
    {"rgb8_5792.png", 5792, 8, 2},
};

} // namespace

int run(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
        for (const Case& c : cases)
            png::writeFile(std::filesystem::path(argv[2]) / c.file, png::zeros(c.side, c.side, c.depth, c.colourType));
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "load") != 0) {
        std::fprintf(stderr, "usage: picture_decoding write <folder> | load <file>\n");
        return 2;
    }
#ifdef _WIN32
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    const auto began = std::chrono::steady_clock::now();
    try {
        const Picture picture = loadPicture(argv[2]);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::printf("%s: %d x %d in %.2f s", argv[2], picture.width, picture.height, took);
    } catch (const PictureError& error) {
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::printf("%s: refused in %.2f s: %s", argv[2], took, error.reason().c_str());
    }
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
        std::printf(", peak working set %.1f MiB", double(memory.PeakWorkingSetSize) / (1024 * 1024));
#endif
    std::printf("\n");
    return 0;
}

#ifdef _WIN32
// The Windows program starts at wmain; its arguments here are ASCII paths.
int wmain(int argc, wchar_t** wide)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(wide[i], wide[i] + std::wcslen(wide[i]));
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    return run(argc, argv.data());
}
#else
int main(int argc, char** argv)
{
    return run(argc, argv);
}
#endif
