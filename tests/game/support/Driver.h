#pragma once

// How the shared expectations reach the platform under test. The tests name
// no toolkit: each platform's driver (QtDriver.cpp, Win32Driver.cpp) puts
// input into the real window the way the player's mouse does, lets the
// window deliver what it has pending, reads what the screen reader is given,
// and answers the error box.

#include <memory>
#include <string>
#include <vector>

class Control;
class Form;

namespace driver {

// A left click in the middle of the control, as the platform's input gives
// it to the window: Qt, a mouse press and release on the control's widget;
// Win32, BM_CLICK to a button's window, or the mouse down and up in the
// window over a picture.
void click(const Control& control);

// The keys a player starts and plays the game with. The keypad's Enter is a
// key of its own to the platform, and Enter to the game.
enum class PlayerKey { Return, Space, KeypadEnter };

// A key pressed and let go, as the platform's keyboard gives it to the
// window with the focus; held first for that many repeats of the
// platform's own, which arrive as a held key's do there.
void key(PlayerKey key, int repeats = 0);

// The control's default action, as a screen reader asks for it through the
// platform's accessibility interface: Qt, the press action of AT-SPI's
// action interface; Win32, accDoDefaultAction on its MSAA object; the web
// page, the click that a screen reader's activation gives its element.
void defaultAction(const Control& control);

// The control that the platform says has the keyboard focus, or nullptr.
const Control* focusedControl(const Form& form);

// Lets the platform deliver the events it has pending.
void pumpEvents();

// The last announcement as the platform gives it to a screen reader: the
// name of its notification object. Text that the platform shows some other
// way comes back marked as such.
std::string platformAnnouncement(const Form& form);

// Whether the game reads its pictures through a web server (the browser's
// page), which sends a folder as a page listing it, and of which the page
// reads no more than a picture file may hold; else from the file system.
bool picturesComeFromAServer();

// Whether the platform lets a program open a file so that no other can read
// it (Windows does; POSIX has no such lock). Asked when the tests register.
bool hasLocksWithoutSharing();
// Opens the file as another program may: for reading, sharing it with no one,
// until the returned handle goes. Only where hasLocksWithoutSharing().
std::shared_ptr<void> holdWithoutSharing(const std::string& path);

} // namespace driver

struct ErrorBoxSeen
{
    std::string title;
    std::string text;
};

// While it lives, each error box the game opens is recorded and closed with
// OK, so that the handler that opened it returns.
class ErrorBoxWatcher
{
public:
    ErrorBoxWatcher();
    ~ErrorBoxWatcher();
    ErrorBoxWatcher(const ErrorBoxWatcher&) = delete;
    ErrorBoxWatcher& operator=(const ErrorBoxWatcher&) = delete;

    const std::vector<ErrorBoxSeen>& seen() const { return m_seen; }
    // The boxes seen so far; the watcher forgets them.
    std::vector<ErrorBoxSeen> take()
    {
        std::vector<ErrorBoxSeen> taken;
        taken.swap(m_seen);
        return taken;
    }

    // For the drivers: a box was seen.
    void note(ErrorBoxSeen box) { m_seen.push_back(std::move(box)); }

    struct Platform;

private:
    std::vector<ErrorBoxSeen> m_seen;
    std::unique_ptr<Platform> m_platform;
};

// Runs the expectations (main.cpp); each driver's entry point calls it.
int runExpectations(int argc, char** argv);
