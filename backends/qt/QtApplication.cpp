#include "core/Application.h"

#include "backends/qt/SessionBus.h"

#include <QApplication>

#include <memory>

namespace {
std::unique_ptr<QApplication> application;
}

Application::Application(int argc, char* argv[])
{
    // The game takes no command line: Qt sees only the program's name, so its
    // own options (-style, -qwindowtitle, -platform...) have no effect.
    // Environment variables such as QT_QPA_PLATFORM still apply.
    static char fallbackName[] = "Project1";
    static char* programOnly[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    static int count = 1;
    // Qt would wait for ever on a session or accessibility bus that never
    // answers; such a bus is left out first, under a deadline. The one the
    // display names is read over Qt's own connection to the display, before
    // the first widget makes Qt look for it.
    skipSilentBuses();
    application = std::make_unique<QApplication>(count, programOnly);
    skipSilentDisplayBus();
}

Application::~Application()
{
    application.reset();
}

int Application::run()
{
    return application->exec();
}
