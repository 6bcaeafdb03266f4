#include "core/Application.h"

#include <emscripten.h>

// The page keeps everything itself.
struct Application::Platform
{
};

Application::Application(int, char*[])
{
}

Application::~Application() = default;

int Application::run()
{
    // The page's own event loop runs the game from here. main() stops without
    // returning, so that the window it made lives on for the page's events.
    emscripten_exit_with_live_runtime();
    return 0;
}
