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

// Milliseconds from fork to the title picture on screen; the program is then ended.
double launch(const Xvfb& x, bool wine, const char* program, const char* argument, const char* folder,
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
        if (window && showsProbes(x.display, window, probes))
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSync(x.display, False);
    // Let the server settle before the next launch.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return elapsed;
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
        std::vector<double> game, minimal, noText;
        for (int i = 0; i < launches; ++i) {
            game.push_back(run(argv[1]));
            minimal.push_back(run(argv[2]));
            noText.push_back(wine ? 0.0 : run(argv[2], "--no-text"));
            std::printf("  launch %2d: game %7.1f ms   minimal %7.1f ms   no text %7.1f ms\n", i + 1, game.back(),
                        minimal.back(), noText.back());
            std::fflush(stdout);
        }
        const double gameMedian = bench::median(game);
        const double minimalMedian = bench::median(minimal);
        const std::string on = wine ? "Windows start-up" : "start-up";
        std::printf("  median: game %.1f ms, minimal %.1f ms (ratio %.3f)\n", gameMedian, minimalMedian,
                    gameMedian / minimalMedian);
        bench::info(on + " median, game", gameMedian, "ms", 1);
        bench::info(on + " median, minimal window", minimalMedian, "ms", 1);
        bench::result(on + " ratio game / minimal", gameMedian / minimalMedian, 1.0, "x", 3);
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
