// Memory, on Qt's offscreen platform: the peak RSS of a whole play-through of
// the game against the peak RSS of minimal_window (the title picture, two
// Japanese labels and a button) and of minimal_window --no-text, each in its
// own process and read by the parent from wait4()'s ru_maxrss, the same way
// for all.
//
// The game opens one window per run, so there is no figure for many windows
// in one process.
//
//   memory <minimal_window>      (run from the folder holding files/)
//   memory --play <n>            (plays n games, each on a new window, then
//                                 exits: the peak child, and a handle for profilers)

#include "core/Application.h"
#include "bench.h"
#include "press.h"

#include "shell/Unit1.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Title, then any visible button until none is left, painting after every
// press as the screen would. Returns the number of presses.
int playThrough(TForm1& form, unsigned seed)
{
    std::mt19937 player(seed);
    form.show();
    QApplication::processEvents();
    bench::click(form.Title);
    bench::repaint(form);
    int presses = 0;
    for (; presses < 200; ++presses) {
        std::vector<PushButton*> visible;
        for (PushButton* button : {form.Com1, form.Com2, form.Com3}) {
            if (button->isVisible())
                visible.push_back(button);
        }
        if (visible.empty())
            break;
        bench::click(visible[std::uniform_int_distribution<std::size_t>(0, visible.size() - 1)(player)]);
        bench::repaint(form);
        QApplication::processEvents();
    }
    if (form.scene != 6)
        throw std::runtime_error("the play-through did not reach the end");
    return presses;
}

// A picture that fails to load opens a modal error box, which would wait forever.
void failOnErrorBox(QTimer& watch)
{
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (QApplication::activeModalWidget()) {
            std::fprintf(stderr, "memory: the game showed an error box\n");
            std::exit(1);
        }
    });
    watch.start(50);
}

// Runs a program to its end and returns its peak RSS in kB. The kernel keeps
// the larger of the forked copy of this process and the program it became, so
// the figure stands only while this process is the smaller.
long peakOfChild(const char* program, const char* argument, const char* value = nullptr)
{
    const long forkedKb = bench::statusKb("VmRSS");
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, argument, value, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string(program) + " " + argument + " did not run to its end");
    if (usage.ru_maxrss <= forkedKb)
        throw std::runtime_error("the peak of " + std::string(program) + " is no larger than its forked parent");
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <minimal_window> | --play <n>\n", argv[0]);
        return 2;
    }
    try {
        if (!QFileInfo::exists(QStringLiteral("files/poko1.png")))
            throw std::runtime_error("run it from the folder holding files/");

        if (std::strcmp(argv[1], "--play") == 0 && argc > 2) {
            QApplication application(argc, argv);
            QTimer watch;
            failOnErrorBox(watch);
            for (int i = 0, games = std::atoi(argv[2]); i < games; ++i) {
                TForm1 form(makeWindowPeer);
                playThrough(form, static_cast<unsigned>(i));
            }
            return 0;
        }

        // Peak RSS: the three programs in turn, three times; the medians are compared.
        std::vector<double> game, minimal, noText;
        for (int i = 0; i < 3; ++i) {
            game.push_back(peakOfChild("/proc/self/exe", "--play", "1"));
            minimal.push_back(peakOfChild(argv[1], "--exit-when-drawn"));
            noText.push_back(peakOfChild(argv[1], "--exit-when-drawn", "--no-text"));
        }
        const double gameKb = bench::median(game), minimalKb = bench::median(minimal);
        const double noTextKb = bench::median(noText);
        std::printf("Memory, offscreen platform\n  peak RSS: whole play-through %.0f kB, minimal window %.0f kB "
                    "(ratio %.3f), minimal window without text %.0f kB (ratio %.3f)\n",
                    gameKb, minimalKb, gameKb / minimalKb, noTextKb, gameKb / noTextKb);
        bench::info("peak RSS, whole play-through", gameKb / 1024, "MB", 1);
        bench::info("peak RSS, minimal window", minimalKb / 1024, "MB", 1);
        bench::info("peak RSS, minimal window without text", noTextKb / 1024, "MB", 1);
        bench::result("peak RSS ratio play-through / minimal", gameKb / minimalKb, 1.0, "x", 3);
        bench::info("peak RSS ratio play-through / minimal without text", gameKb / noTextKb, "x", 3);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "memory: %s\n", error.what());
        return 1;
    }
    return 0;
}
