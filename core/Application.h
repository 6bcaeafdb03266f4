#pragma once

#include "core/WindowPeer.h"

#include <memory>

class Form;

// The program's connection to the desktop. Made once, before any window. The
// game takes no command line: the platform sees only the program's name.
// Each platform's backend defines this class and makeWindowPeer; the core
// itself calls neither.
class Application
{
public:
    Application(int argc, char* argv[]);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs until the last window is closed; returns the exit code.
    int run();
};

// The platform's peer for a window of the program.
std::unique_ptr<WindowPeer> makeWindowPeer(Form& form);
