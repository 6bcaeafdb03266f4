// Start-up: the time from process start to the title picture on screen, for
// the game, for minimal_window (picture, two Japanese labels and a button)
// and for minimal_window --no-text (the picture alone), launched in turns
// under one Xvfb.
//
// "On screen" is read back from the X server, not reported by the program:
// the window is found by its _NET_WM_PID, and it counts as drawn once the
// pixels at up to a dozen probe points equal the title picture's.
//
//   startup [--wine] <game> <minimal> <title.png> <working folder> [launches of each]
//
// Beside each time it reads how the program's main thread spent it, from
// /proc/<pid>/task/<pid>/schedstat at the moment the picture was seen: on a
// CPU, waiting for one (the machine's other work), and blocked, waiting for
// anything else (the X server, a bus, a helper thread or process).
//
// With --wine the two are Windows programs, each started as `wine <program>`
// under the Wine prefix and server the caller set up (WINEPREFIX, and a
// server kept alive with `wineserver -p`, so that every launch meets it
// warm); the picture-alone yardstick is then left out.

#include "bench.h"

#include "art/TextOverPictures.h"

#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Probe
{
    int x, y;
    unsigned long rgb;
};

// One point in each cell of a 4 × 3 grid over the picture, where the cell
// has one: an opaque colour that neither the window background, nor an
// unpainted window, nor the mostly white picture's white shows, outside the
// areas where the minimal window draws its labels and button.
std::vector<Probe> chooseProbes(const QImage& picture)
{
    const auto distinctive = [](QRgb c) {
        const unsigned rgb = c & 0xFFFFFFu;
        return qAlpha(c) == 255 && rgb != 0xF0F0F0u && rgb != 0x000000u && rgb != 0xFFFFFFu;
    };
    std::vector<Probe> probes;
    const int w = picture.width() / 4, h = picture.height() / 3;
    for (int cell = 0; cell < 12; ++cell) {
        const int left = cell % 4 * w, top = cell / 4 * h;
        bool found = false;
        for (int y = top; y < top + h && !found; ++y) {
            for (int x = left; x < left + w && !found; ++x) {
                if (!text_over_pictures::inTextArea(x, y) && distinctive(picture.pixel(x, y))) {
                    probes.push_back({x, y, picture.pixel(x, y) & 0xFFFFFFu});
                    found = true;
                }
            }
        }
    }
    if (probes.size() < 6)
        throw std::runtime_error("the title picture has too few distinctive pixels to probe");
    return probes;
}

// Lookups on a window that has just gone away fail; that is an answer, not an error.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

class Xvfb
{
public:
    Xvfb()
    {
        int ready[2];
        if (pipe(ready) != 0)
            throw std::runtime_error("pipe failed");
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            // -displayfd: the server picks a free display and writes its number.
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", "1024x768x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c;
        while (poll(&wait, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb did not start");
        name = ":" + number;
        display = XOpenDisplay(name.c_str());
        if (!display)
            throw std::runtime_error("cannot connect to Xvfb at " + name);
        XSetErrorHandler(ignoreXError);
    }
    ~Xvfb()
    {
        if (display)
            XCloseDisplay(display);
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    std::string name;
    Display* display = nullptr;

private:
    pid_t m_pid = -1;
};

// The viewable top-level window of the picture's size that pid has mapped.
Window findWindow(Display* display, pid_t pid, int width, int height)
{
    const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable
            || attributes.width != width || attributes.height != height)
            continue;
        Atom type;
        int format;
        unsigned long items, remaining;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &remaining, &data) == Success && data && items == 1
            && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
            found = children[i];
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

bool showsProbes(Display* display, Window window, const std::vector<Probe>& probes)
{
    for (const Probe& probe : probes) {
        XImage* pixel = XGetImage(display, window, probe.x, probe.y, 1, 1, AllPlanes, ZPixmap);
        if (!pixel)
            return false;
        const unsigned long rgb = XGetPixel(pixel, 0, 0) & 0xFFFFFFu;
        XDestroyImage(pixel);
        if (rgb != probe.rgb)
            return false;
    }
    return true;
}

// How one launch spent its time, in milliseconds: from fork to the title
// picture on screen, and of that, the main thread's time on a CPU and waiting
// for one. The rest it was blocked.
struct Launch
{
    double elapsed = 0;
    double onCpu = 0;
    double runnable = 0;
    bool split = false; // whether the kernel gave onCpu and runnable
    double blocked() const { return elapsed - onCpu - runnable; }
};

// The main thread's time on a CPU and waiting for one so far, from the
// scheduler's counters (nanoseconds); false where the kernel keeps none.
bool readSchedstat(pid_t pid, Launch& launch)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    unsigned long long running = 0, waiting = 0;
    if (!(stat >> running >> waiting))
        return false;
    launch.onCpu = double(running) / 1e6;
    launch.runnable = double(waiting) / 1e6;
    return true;
}

// From fork to the title picture on screen; the program is then ended.
Launch launch(const Xvfb& x, bool wine, const char* program, const char* argument, const char* folder,
              const std::vector<Probe>& probes, int width, int height)
{
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder) != 0)
            _exit(126);
        setenv("DISPLAY", x.name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Wine's loader keeps the process it was started as, so the window's
        // _NET_WM_PID is this one.
        if (wine)
            execlp("wine", "wine", program, argument, static_cast<char*>(nullptr));
        else
            execl(program, program, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    Window window = 0;
    double elapsed = -1;
    Launch result;
    while (elapsed < 0) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            throw std::runtime_error(std::string(program) + " exited before drawing its window");
        if (Clock::now() - start > std::chrono::seconds(30)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            throw std::runtime_error(std::string(program) + " drew no title picture within 30 s");
        }
        if (!window)
            window = findWindow(x.display, pid, width, height);
        if (window && showsProbes(x.display, window, probes)) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            result.split = readSchedstat(pid, result);
        } else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSync(x.display, False);
    // Let the server settle before the next launch.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    result.elapsed = elapsed;
    return result;
}

std::vector<double> field(const std::vector<Launch>& launches, double (*of)(const Launch&))
{
    std::vector<double> values;
    for (const Launch& one : launches)
        values.push_back(of(one));
    return values;
}

// The medians of how one program's main thread spent its start-up.
void printSplit(const char* name, const std::vector<Launch>& launches)
{
    if (!std::ranges::all_of(launches, &Launch::split))
        return;
    const double onCpu = bench::median(field(launches, [](const Launch& l) { return l.onCpu; }));
    const double runnable = bench::median(field(launches, [](const Launch& l) { return l.runnable; }));
    const double blocked = bench::median(field(launches, [](const Launch& l) { return l.blocked(); }));
    std::printf("  main thread, medians: %-8s on a CPU %6.1f ms, waiting for a CPU %6.1f ms, blocked %6.1f ms\n", name,
                onCpu, runnable, blocked);
}

} // namespace

int main(int argc, char* argv[])
{
    const bool wine = argc > 1 && std::string(argv[1]) == "--wine";
    if (wine) {
        --argc;
        ++argv;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: startup [--wine] <game> <minimal> <title.png> <working folder> [launches]\n");
        return 2;
    }
    const int launches = argc > 5 ? std::atoi(argv[5]) : 15;
    try {
        const QImage title(QString::fromLocal8Bit(argv[3]));
        if (title.isNull())
            throw std::runtime_error(std::string("cannot read ") + argv[3]);
        const std::vector<Probe> probes = chooseProbes(title);
        const Xvfb x;
        std::printf("Start-up under Xvfb %s, %zu probe points, %d launches of each in turn "
                    "(after one unmeasured warm-up launch each)\n",
                    x.name.c_str(), probes.size(), launches);

        const auto run = [&](const char* program, const char* argument = nullptr) {
            return launch(x, wine, program, argument, argv[4], probes, title.width(), title.height());
        };
        run(argv[1]);
        run(argv[2]);
        if (!wine)
            run(argv[2], "--no-text");
        std::vector<Launch> gameLaunches, minimalLaunches, noTextLaunches;
        for (int i = 0; i < launches; ++i) {
            gameLaunches.push_back(run(argv[1]));
            minimalLaunches.push_back(run(argv[2]));
            noTextLaunches.push_back(wine ? Launch{} : run(argv[2], "--no-text"));
            std::printf("  launch %2d: game %7.1f ms   minimal %7.1f ms   no text %7.1f ms\n", i + 1,
                        gameLaunches.back().elapsed, minimalLaunches.back().elapsed, noTextLaunches.back().elapsed);
            std::fflush(stdout);
        }
        const auto elapsed = [](const Launch& l) { return l.elapsed; };
        const std::vector<double> game = field(gameLaunches, elapsed);
        const std::vector<double> minimal = field(minimalLaunches, elapsed);
        const std::vector<double> noText = field(noTextLaunches, elapsed);
        const double gameMedian = bench::median(game);
        const double minimalMedian = bench::median(minimal);
        const std::string on = wine ? "Windows start-up" : "start-up";
        std::printf("  median: game %.1f ms, minimal %.1f ms (ratio %.3f)\n", gameMedian, minimalMedian,
                    gameMedian / minimalMedian);
        bench::info(on + " median, game", gameMedian, "ms", 1);
        bench::info(on + " median, minimal window", minimalMedian, "ms", 1);
        // Below 1.0 with room to spare, so that a loaded machine's noise does
        // not cross it; under Wine the game only has to keep up.
        bench::result(on + " ratio game / minimal", gameMedian / minimalMedian, wine ? 1.0 : 0.95, "x", 3);
        printSplit("game", gameLaunches);
        printSplit("minimal", minimalLaunches);
        const auto blocked = [](const Launch& l) { return l.blocked(); };
        if (std::ranges::all_of(gameLaunches, &Launch::split) && std::ranges::all_of(minimalLaunches, &Launch::split))
            bench::info(on + ", main thread blocked, game", bench::median(field(gameLaunches, blocked)), "ms", 1);
        if (std::ranges::all_of(gameLaunches, &Launch::split) && std::ranges::all_of(minimalLaunches, &Launch::split))
            bench::info(on + ", main thread blocked, minimal window", bench::median(field(minimalLaunches, blocked)),
                        "ms", 1);
        if (!wine) {
            const double noTextMedian = bench::median(noText);
            std::printf("  median: no text %.1f ms (ratio %.3f)\n", noTextMedian, gameMedian / noTextMedian);
            bench::info("start-up median, minimal window without text", noTextMedian, "ms", 1);
            bench::info("start-up ratio game / minimal without text", gameMedian / noTextMedian, "x", 3);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup: %s\n", error.what());
        return 1;
    }
    return 0;
}
