// Click latency: from a button press on the real window to the window
// repainted, and the repaint alone, for the click on the title picture, a
// story step that only sets text, a story step that loads a picture, and an
// activity. In process, on Qt's
// offscreen platform; the paint is forced with a synchronous repaint of the
// whole window.
//
//   click_latency [presses of each kind]     (run from the folder holding files/)

#include "core/Application.h"
#include "bench.h"
#include "press.h"

#include "expected/Expected.h"
#include "shell/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

constexpr double frameMs = 1000.0 / 60.0;

// The story steps whose press shows a line, with a picture or without, as
// the tests' click timeline has them; the ones that open a choice do
// something else.
std::vector<int> storySteps(bool withPicture)
{
    using K = expected::ClickKind;
    std::vector<int> steps;
    for (const expected::Click& click : expected::timeline) {
        const bool showsALine = click.kind == K::story || click.kind == K::collapse || click.kind == K::end;
        if (showsALine && (*click.picture != '\0') == withPicture)
            steps.push_back(click.step);
    }
    return steps;
}

struct Kind
{
    const char* name;
    // Puts the window in the state before the press; returns the control to press.
    std::function<Control*(TForm1&, int)> prepare;
    // Whether the press did what that kind of press does.
    std::function<bool(const TForm1&, int, qint64)> didItsWork;
    std::vector<double> ms;
    std::vector<double> repaintMs;
};

PushButton* storyAt(TForm1& form, int step)
{
    form.scene = 1;
    form.sinkou = step;
    form.Com1->show();
    form.Com2->hide();
    form.Com3->hide();
    return form.Com1;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int presses = argc > 1 ? std::atoi(argv[1]) : 2000;
    constexpr int warmUp = 20;

    if (!QFileInfo::exists(QStringLiteral("files/poko1.png"))) {
        std::fprintf(stderr, "click_latency: run it from the folder holding files/\n");
        return 1;
    }
    // A picture that fails to load opens a modal error box, which would wait forever.
    QTimer errorBoxWatch;
    QObject::connect(&errorBoxWatch, &QTimer::timeout, [] {
        if (QApplication::activeModalWidget()) {
            std::fprintf(stderr, "click_latency: the game showed an error box\n");
            std::exit(1);
        }
    });
    errorBoxWatch.start(50);

    TForm1 form(makeWindowPeer);
    form.show();
    if (!QTest::qWaitForWindowExposed(nativeWindow(form)))
        return 1;
    bench::click(form.Title);

    const std::vector<int> textSteps = storySteps(false);
    const std::vector<int> pictureSteps = storySteps(true);
    if (textSteps.empty() || pictureSteps.empty()) {
        std::fprintf(stderr, "click_latency: the story has no steps of one kind\n");
        return 1;
    }
    std::vector<Kind> kinds = {
        {"title click",
         [](TForm1& f, int) -> Control* {
             // The start screen as the window opens: the title over the
             // embedded start picture.
             f.scene = 0;
             f.Image1->setPicture(f.embeddedPicture("start"));
             for (PushButton* button : {f.Com1, f.Com2, f.Com3})
                 button->hide();
             f.Title->show();
             return f.Title;
         },
         [](const TForm1& f, int, qint64) { return f.scene == 1 && !f.Title->isVisible(); },
         {}},
        {"story step setting text",
         [&](TForm1& f, int i) -> Control* { return storyAt(f, textSteps[i % textSteps.size()]); },
         [&](const TForm1& f, int i, qint64) { return f.sinkou == textSteps[i % textSteps.size()] + 1; },
         {}},
        {"story step loading a picture",
         [&](TForm1& f, int i) -> Control* { return storyAt(f, pictureSteps[i % pictureSteps.size()]); },
         [&](const TForm1& f, int i, qint64 before) {
             return f.sinkou == pictureSteps[i % pictureSteps.size()] + 1 && quintptr(f.Image1->picture().get()) != before;
         },
         {}},
        {"activity",
         [](TForm1& f, int i) -> Control* {
             f.Koudoustart();
             f.st1 = f.st2 = f.st3 = f.st4 = 30;
             PushButton* buttons[] = {f.Com1, f.Com2, f.Com3};
             return buttons[i % 3];
         },
         [](const TForm1& f, int, qint64 before) { return f.scene == 3 && quintptr(f.Image1->picture().get()) != before; },
         {}},
    };

    // The kinds take turns, so that drift on the machine touches each alike.
    for (int i = 0; i < warmUp + presses; ++i) {
        for (Kind& kind : kinds) {
            Control* control = kind.prepare(form, i);
            // The preparation's own repaint is not part of the press.
            bench::repaint(form);
            QApplication::processEvents();
            const qint64 pictureBefore = quintptr(form.Image1->picture().get());

            QElapsedTimer timer;
            timer.start();
            bench::click(control);
            const qint64 clicked = timer.nsecsElapsed();
            bench::repaint(form);
            const qint64 repainted = timer.nsecsElapsed();

            if (!kind.didItsWork(form, i, pictureBefore)) {
                std::fprintf(stderr, "click_latency: a press of kind \"%s\" did not do its work\n", kind.name);
                return 1;
            }
            if (i >= warmUp) {
                kind.ms.push_back(repainted / 1e6);
                kind.repaintMs.push_back((repainted - clicked) / 1e6);
            }
        }
    }

    std::printf("Click latency, %d presses of each kind after %d unmeasured (one frame = %.1f ms)\n", presses,
                warmUp, frameMs);
    for (const Kind& kind : kinds) {
        const double median = bench::median(kind.ms);
        const double p99 = bench::percentile(kind.ms, 99);
        const double max = *std::max_element(kind.ms.begin(), kind.ms.end());
        const double repaintMedian = bench::median(kind.repaintMs);
        const double repaintP99 = bench::percentile(kind.repaintMs, 99);
        std::printf("  %-30s press to repainted: median %.3f ms (%.3f frame)  p99 %.3f ms (%.3f frame)  "
                    "max %.3f ms\n  %-30s repaint alone:      median %.3f ms  p99 %.3f ms\n",
                    kind.name, median, median / frameMs, p99, p99 / frameMs, max, "", repaintMedian, repaintP99);
        bench::result(std::string("click median, ") + kind.name, median, 2.0, "ms", 3);
        bench::result(std::string("click p99, ") + kind.name, p99, 8.0, "ms", 3);
        bench::result(std::string("repaint median, ") + kind.name, repaintMedian, 0.6, "ms", 3);
        bench::result(std::string("repaint p99, ") + kind.name, repaintP99, 2.0, "ms", 3);
    }
    return 0;
}
