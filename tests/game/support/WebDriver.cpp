// The shared expectations on the web backend, compiled by the browser build
// (em++). The window peer, the picture reading (fetched bytes, libpng in
// wasm) and the press are the backend's own (backends/web/WebWindow.cpp).
// The page they call is the real one (page/page.js) in Chromium, where
// support/WebPageProbe.js reads it for the driver, or under Node the
// stand-in support/WebPageStandIn.js, which plays page.js's part over the
// real file system. Either way the driver reads the page through
// WenderlowTestPage.
//
// A click is the page's call for a press, wenderlow_press(id), with the id
// the backend gave the control (its place in creation order). A press that
// fetches a picture waits for the page's fetch (Asyncify) and goes on when
// it is settled. The error box, as on the page, does not block: the page
// holds it open, the driver answers it with OK once the press has returned,
// and the page's close tells the program (wenderlow_error_box_closed).
#include "support/Driver.h"

#include "backends/qt/PictureFile.h"
#include "core/Application.h"
#include "core/Controls.h"
#include "core/Form.h"
#include "core/pictures/PictureLoad.h"

#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <string>

// What the page calls (backends/web/WebWindow.cpp).
extern "C" void wenderlow_press(int id);

namespace {

// What the player and a screen reader find on the page, as the test reads
// it (WenderlowTestPage: the stand-in's, or the real page's in Chromium).
// clang-format off
EM_JS(int, testpage_box_open, (), { return WenderlowTestPage.boxOpen() ? 1 : 0; });
EM_JS(int, testpage_box_length, (int part), { return lengthBytesUTF8(WenderlowTestPage.boxPart(part)); });
EM_JS(void, testpage_box_part, (int part, char* out, int room), {
    stringToUTF8(WenderlowTestPage.boxPart(part), out, room);
});
// OK pressed, and the page's word that the box has closed passed on.
EM_ASYNC_JS(void, testpage_box_ok, (), { await WenderlowTestPage.pressOk(); });
// Until the page shows what it was last given (a frame, on a real page).
EM_ASYNC_JS(void, testpage_settled, (), { await WenderlowTestPage.settled(); });
EM_JS(int, testpage_live_region_length, (), { return lengthBytesUTF8(WenderlowTestPage.liveRegion()); });
EM_JS(void, testpage_live_region, (char* out, int room), { stringToUTF8(WenderlowTestPage.liveRegion(), out, room); });
// The run has ended, with the number of failed cases.
EM_JS(void, testpage_finish, (int failed), { WenderlowTestPage.finish(failed); });
// clang-format on

std::string boxPart(int part)
{
    std::string text(std::size_t(testpage_box_length(part)) + 1, '\0');
    testpage_box_part(part, text.data(), int(text.size()));
    text.pop_back();
    return text;
}

ErrorBoxWatcher* watching = nullptr;

// A box the page shows is recorded and closed with OK, as the player would.
void answerErrorBox()
{
    if (!watching || !testpage_box_open())
        return;
    watching->note({boxPart(0), boxPart(1)});
    testpage_box_ok();
}

int idOf(const Control& control)
{
    const ControlList& controls = formOf(control).controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].get() == &control)
            return int(i);
    }
    return -1;
}

} // namespace

void driver::click(const Control& control)
{
    // The page presses only what the player can reach; the form itself
    // refuses a hidden control, as it refuses a script's click() on one.
    wenderlow_press(idOf(control));
    answerErrorBox();
}

void driver::pumpEvents()
{
    answerErrorBox();
}

std::string driver::platformAnnouncement(const Form&)
{
    // What the page's polite live region holds: what a screen reader reads.
    testpage_settled();
    std::string text(std::size_t(testpage_live_region_length()) + 1, '\0');
    testpage_live_region(text.data(), int(text.size()));
    text.pop_back();
    return text;
}

struct ErrorBoxWatcher::Platform
{
    ErrorBoxWatcher* before = nullptr;
};

ErrorBoxWatcher::ErrorBoxWatcher()
    : m_platform(std::make_unique<Platform>())
{
    m_platform->before = watching;
    watching = this;
}

ErrorBoxWatcher::~ErrorBoxWatcher()
{
    watching = m_platform->before;
}

// The tests' own decoding of a file of the working folder (pictureFile), to
// compare what the game shows with: the backend's libpng decoder over the
// file system, not through the page.
Picture loadPicture(const char* path)
{
    return loadPicture(path, posixPictureFiles(), platformPictureDecoder());
}

int main(int argc, char* argv[])
{
    const int failed = runExpectations(argc, argv);
    std::cout.flush();
    // main may have waited for the page (Asyncify), and then its return
    // tells no one: the page is told.
    testpage_finish(failed);
    return failed;
}

bool driver::hasLocksWithoutSharing()
{
    // The page reads what the server sends; no program can hold a file of
    // the server's away from it the way Windows lets one.
    return false;
}

std::shared_ptr<void> driver::holdWithoutSharing(const std::string&)
{
    return {};
}

bool driver::picturesComeFromAServer()
{
    // What the page fetches from files/ below its address.
    return true;
}
