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
// it is settled.
//
// A key and a screen reader's action are events that the page's own
// listeners receive: real KeyboardEvents at the focused element, the
// element's click(). The page hands them to the program (wenderlow_key,
// wenderlow_press), and a press may wait, as a player's may; but Asyncify
// cannot wait inside a call into the program made while the test's own
// call is running. So the driver makes the page's call on its own stack
// first, then gives the page the event, and the page (WenderlowTestPage)
// says whether its listeners asked for just that call and, for a key, did
// with the event what the program's answer says. The error box, as on the page, does not block: the page
// holds it open, the driver answers it with OK once the press has returned,
// and the page's close tells the program (wenderlow_error_box_closed).
#include "support/Driver.h"

#include "backends/qt/PictureFile.h"
#include "core/Application.h"
#include "core/Controls.h"
#include "core/Form.h"
#include "core/pictures/PictureLoad.h"

#include <doctest.h>
#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <string>

// What the page calls (backends/web/WebWindow.cpp).
extern "C" void wenderlow_press(int id);
extern "C" int wenderlow_key(int down, int key, int repeat);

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
// The event for a key's down or up (with the browser's repeat flag), given
// to the focused element after the program has had the call the page is to
// make for it, which gave answer; or a click() of the control's element
// after its press. The page's listeners' deviation, or "".
EM_JS(int, testpage_key, (int key, int down, int repeat, int answer), {
    return lengthBytesUTF8(WenderlowTestPage.key(key, !!down, !!repeat, answer));
});
EM_JS(int, testpage_action, (int id), { return lengthBytesUTF8(WenderlowTestPage.action(id)); });
EM_JS(void, testpage_deviation, (char* out, int room), { stringToUTF8(WenderlowTestPage.deviation(), out, room); });
// The control whose element has the focus, or -1.
EM_JS(int, testpage_focused, (), { return WenderlowTestPage.focusedControl(); });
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

namespace {

// What the page's listeners did otherwise than the program expects, as the
// page says it; length is its length.
void checkPage(int length, const char* what)
{
    if (length == 0)
        return;
    std::string text(std::size_t(length) + 1, '\0');
    testpage_deviation(text.data(), int(text.size()));
    text.pop_back();
    FAIL_CHECK(what << ": " << text);
}

// One down or up of the key, as wenderlow_key numbers it.
void keyEvent(driver::PlayerKey key, bool down, bool repeat)
{
    const int answer = wenderlow_key(down, key == driver::PlayerKey::Space ? 1 : 0, repeat);
    checkPage(testpage_key(int(key), down, repeat, answer), "the page's key listeners");
    answerErrorBox();
}

} // namespace

void driver::key(PlayerKey key, int repeats)
{
    // As the player meets the page: what it was last given is shown, and
    // the page has started taking input.
    testpage_settled();
    keyEvent(key, true, false);
    for (int i = 0; i < repeats; ++i)
        keyEvent(key, true, true);
    keyEvent(key, false, false);
}

void driver::defaultAction(const Control& control)
{
    // Chromium turns an accessibility action on an element into a click
    // of it; the page presses what it is a click on.
    testpage_settled();
    const int id = idOf(control);
    wenderlow_press(id);
    checkPage(testpage_action(id), "the page's click listeners");
    answerErrorBox();
}

const Control* driver::focusedControl(const Form& form)
{
    const int id = testpage_focused();
    const ControlList& controls = form.controls();
    return id >= 0 && std::size_t(id) < controls.size() ? controls[std::size_t(id)].get() : nullptr;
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
