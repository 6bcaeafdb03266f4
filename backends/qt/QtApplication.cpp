#include "core/Application.h"

#include "backends/qt/SessionBus.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

struct Application::Platform
{
    // The game takes no command line: Qt sees only the program's name, so
    // its own options (-style, -qwindowtitle, -platform...) have no effect.
    // Environment variables such as QT_QPA_PLATFORM still apply. Qt keeps
    // the count and the list for as long as the QApplication lives.
    int count = 1;
    char* programOnly[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> application;
};

namespace {

// On a Wayland desktop Qt takes its Wayland support by itself, and aborts
// where that plugin is not installed. Where an X server is there as well
// (XWayland, or a user's own DISPLAY), the game falls back to it instead:
// Qt tries each platform of a list in turn.
void fallBackToX()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return;
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // Qt's own choice on a Wayland session, which it does not make on
    // GNOME's (it keeps X there).
    const auto gnome = [](const char* name) {
        const char* value = std::getenv(name);
        return value && (std::strstr(value, "GNOME") || std::strstr(value, "gnome"));
    };
    const bool waylandByItself = (!chosen || !*chosen) && session && std::strcmp(session, "wayland") == 0
        && !gnome("XDG_CURRENT_DESKTOP") && !gnome("XDG_SESSION_DESKTOP");
    if (waylandByItself || (chosen && std::strcmp(chosen, "wayland") == 0))
        ::setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
}

} // namespace

Application::Application(int argc, char* argv[])
    : m_platform(std::make_unique<Platform>())
{
    static char fallbackName[] = "Project1";
    m_platform->programOnly[0] = argc > 0 && argv[0] ? argv[0] : fallbackName;
    // Qt would wait for ever on a session or accessibility bus that never
    // answers; such a bus is left out first, under a deadline. The one the
    // display names is read over Qt's own connection to the display, before
    // the first widget makes Qt look for it.
    skipSilentBuses();
    fallBackToX();
    m_platform->application = std::make_unique<QApplication>(m_platform->count, m_platform->programOnly);
    // On Wayland a window's icon is its desktop entry's (the window names
    // the entry by the application's id); X takes the window's own icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(WENDERLOW_ID));
    skipSilentDisplayBus();
}

Application::~Application() = default;

int Application::run()
{
    return m_platform->application->exec();
}
