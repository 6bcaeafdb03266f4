// The Win32 backend's own: the extended form of a full path, in which a
// picture opens at any length, and the title of the box at any install path.
#include "platform/WindowPeer.h"
#include "platform/win32/Win32Platform.h"

#include <doctest.h>

#include <string>

TEST_CASE("a full path takes the extended form that opens at any length")
{
    struct Row
    {
        const char* name;
        const wchar_t* full;
        const wchar_t* extended;
    };
    const Row rows[] = {
        {"drive", L"C:\\Games\\Wenderlow\\files\\poko1.png", L"\\\\?\\C:\\Games\\Wenderlow\\files\\poko1.png"},
        {"Wine's drive of the root", L"Z:\\tmp\\a\\files\\poko1.png", L"\\\\?\\Z:\\tmp\\a\\files\\poko1.png"},
        {"a share", L"\\\\server\\share\\files\\poko1.png", L"\\\\?\\UNC\\server\\share\\files\\poko1.png"},
        {"already extended", L"\\\\?\\C:\\files\\poko1.png", L"\\\\?\\C:\\files\\poko1.png"},
        {"a device", L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
        {"not full", L"files\\poko1.png", L"files\\poko1.png"},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            CHECK(extendedLengthPath(row.full) == row.extended);
        }
    }
}

TEST_CASE("the box's title is this program file's name up to its first dot")
{
    // This program is game_expectations.exe, wherever the tree lies.
    CHECK(programTitle() == "game_expectations");
}
