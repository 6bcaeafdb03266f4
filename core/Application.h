#pragma once

// The program's connection to the desktop. Made once, before any window. The
// game takes no command line: the platform sees only the program's name.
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
