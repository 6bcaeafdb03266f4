#pragma once

#include "core/WindowPeer.h"

#include <memory>

class Form;

// The program's connection to the desktop. Made once, before any window. The
// game takes no command line: the platform sees only the program's name.
// Each platform's backend defines this class and the functions below; the
// core itself calls none of them.
class Application
{
public:
    Application(int argc, char* argv[]);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs until the last window is closed; returns the exit code.
    int run();

private:
    // What the platform keeps for as long as the program runs, defined by
    // each backend. Held here rather than at namespace scope, so that it
    // ends with this object, after the windows made after it, and never
    // under them when the platform calls exit().
    struct Platform;
    std::unique_ptr<Platform> m_platform;
};

// The platform's peer for a window of the program.
std::unique_ptr<WindowPeer> makeWindowPeer(Form& form);

// One of the pictures built into the program ("title", "start", "icon").
Picture embeddedPicture(const char* name);

// Reads and decodes the picture file at path with this platform's file calls
// and decoder: loadPicture(path, platformPictureFiles(),
// platformPictureDecoder()) (see core/pictures/PictureLoad.h). Throws
// PictureError (core/pictures/PictureCheck.h), whose message names the
// file's full path and the reason.
Picture loadPicture(const char* path);
