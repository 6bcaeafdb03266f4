// The game's start on Windows: a Unicode Windows program starts at wWinMain,
// which hands over to Project1.cpp's main, renamed for this build (see
// CMakeLists.txt). Only the game links this; the test and benchmark programs
// built on the same backend have a start of their own.
#include "Win32Platform.h"

#include <windows.h>

#include <string>

int wenderlowMain(int argc, char* argv[]);

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The game takes no command line: it sees only the program's name.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string name = toUtf8(path);
    char* argv[] = {name.data(), nullptr};
    return wenderlowMain(1, argv);
}
