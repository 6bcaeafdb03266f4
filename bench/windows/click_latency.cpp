// Press to repainted window on Windows: the real TForm1 over the Win32
// backend, in process. Each repetition sets the state (the start screen; a
// story step that sets text; one that loads a picture; an activity), lets the
// window repaint that, then times the press as the player's input makes it
// (a click message to the title, BM_CLICK to a button) and after it a
// synchronous repaint of the whole window, with QueryPerformanceCounter.
#include "bench/bench.h"

#include "game/StoryScript.h"
#include "core/Application.h"
#include "Win32Platform.h"
#include "shell/Unit1.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

double nowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return double(ticks.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

void drain()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The button windows of Com1, Com2 and Com3, by their control ids.
std::vector<HWND> buttonsOf(HWND window)
{
    std::vector<HWND> buttons;
    for (int id = 100; id <= 102; ++id) {
        if (HWND button = GetDlgItem(window, id))
            buttons.push_back(button);
    }
    return buttons;
}

struct Kind
{
    const char* name;
    std::function<void(TForm1&, int)> prepare; // the state before the press
    std::function<void(HWND window, const std::vector<HWND>& buttons)> press;
    std::function<bool(const TForm1&, int i, const Picture* before)> didItsWork;
    std::vector<double> pressToRepaint;
};

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const int presses = argc > 1 ? _wtoi(argv[1]) : 500;
    const int warmUp = 20;
    static char name[] = "click_latency";
    char* programOnly[] = {name, nullptr};
    Application application(1, programOnly);
    TForm1 form(makeWindowPeer);
    form.show();
    // The window the form made, from the backend itself: FindWindowW, asked
    // before Wine's desktop on a new display is up, may not see it yet.
    HWND window = gameWindowForDialogKeys();
    if (!window) {
        std::fprintf(stderr, "click_latency: the game window did not open\n");
        return 1;
    }
    drain();
    const std::vector<HWND> buttons = buttonsOf(window);
    if (buttons.size() != 3) {
        std::fprintf(stderr, "click_latency: the window has %zu buttons, not 3\n", buttons.size());
        return 1;
    }
    std::vector<int> textSteps, pictureSteps;
    for (int step = 1; step <= storyscript::stepCount; ++step) {
        const storyscript::Row& row = storyscript::script[step - 1];
        if (row.opens != storyscript::Opens::Nothing || row.after != storyscript::After::Nothing)
            continue;
        (row.picture ? pictureSteps : textSteps).push_back(step);
    }
    const auto storyAt = [](TForm1& f, int step) {
        f.scene = 1;
        f.sinkou = step;
        f.Com1->show();
        f.Com2->hide();
        f.Com3->hide();
    };
    const auto click = [](HWND target, int x, int y) {
        SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    std::vector<Kind> kinds = {
        {"title click",
         [](TForm1& f, int) {
             f.scene = 0;
             f.Image1->setPicture(f.embeddedPicture("start"));
             for (PushButton* button : {f.Com1, f.Com2, f.Com3})
                 button->hide();
             f.Title->show();
         },
         [&](HWND w, const std::vector<HWND>&) { click(w, 200, 300); },
         [](const TForm1& f, int, const Picture*) { return f.scene == 1 && !f.Title->isVisible(); },
         {}},
        {"story step setting text",
         [&](TForm1& f, int i) { storyAt(f, textSteps[std::size_t(i) % textSteps.size()]); },
         [](HWND, const std::vector<HWND>& b) { SendMessageW(b[0], BM_CLICK, 0, 0); },
         [&](const TForm1& f, int i, const Picture*) { return f.sinkou == textSteps[std::size_t(i) % textSteps.size()] + 1; },
         {}},
        {"story step loading a picture",
         [&](TForm1& f, int i) { storyAt(f, pictureSteps[std::size_t(i) % pictureSteps.size()]); },
         [](HWND, const std::vector<HWND>& b) { SendMessageW(b[0], BM_CLICK, 0, 0); },
         [&](const TForm1& f, int i, const Picture* before) {
             return f.sinkou == pictureSteps[std::size_t(i) % pictureSteps.size()] + 1 && f.Image1->picture().get() != before;
         },
         {}},
        {"activity",
         [](TForm1& f, int) {
             f.Koudoustart();
             f.st1 = f.st2 = f.st3 = f.st4 = 30;
         },
         [](HWND, const std::vector<HWND>& b) { SendMessageW(b[1], BM_CLICK, 0, 0); },
         [](const TForm1& f, int, const Picture* before) { return f.scene == 3 && f.Image1->picture().get() != before; },
         {}},
    };

    for (int i = 0; i < warmUp + presses; ++i) {
        for (Kind& kind : kinds) {
            kind.prepare(form, i);
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            drain();
            const Picture* before = form.Image1->picture().get();
            const double start = nowMs();
            kind.press(window, buttons);
            // What the press posted is part of it.
            drain();
            RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            const double elapsed = nowMs() - start;
            if (!kind.didItsWork(form, i, before)) {
                std::fprintf(stderr, "click_latency: the %s did not do its work (press %d: scene %d, step %d)\n",
                             kind.name, i, int(form.scene), int(form.sinkou));
                return 1;
            }
            if (i >= warmUp)
                kind.pressToRepaint.push_back(elapsed);
        }
    }
    std::printf("Press to repainted window on Windows (Wine), %d presses of each kind after %d unmeasured\n",
                presses, warmUp);
    for (const Kind& kind : kinds) {
        const double median = bench::median(kind.pressToRepaint);
        const double p99 = bench::percentile(kind.pressToRepaint, 99);
        std::printf("  %-30s median %.3f ms, p99 %.3f ms\n", kind.name, median, p99);
        // Under Wine every paint crosses to the X server; the figure is for
        // comparing builds, and has no target of its own.
        bench::info(std::string("Windows press to repainted, median: ") + kind.name, median, "ms", 3);
        bench::info(std::string("Windows press to repainted, p99: ") + kind.name, p99, "ms", 3);
    }
    return 0;
}
