/*
 * Finds one of the program's RCDATA resources in its own module and returns where its bytes lie; a
 * missing one shows a message box and ends the process with exit code 3.
 */
#include "Resources.h"

#include <windows.h>

#include <string>

ResourceBytes resourceBytes(int id)
{
    HMODULE program = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(program, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) {
        const std::wstring text = L"The program is damaged: its resource " + std::to_wstring(id) + L" is missing.";
        MessageBoxW(nullptr, text.c_str(), L"Wenderlow", MB_OK | MB_ICONERROR);
        ExitProcess(3);
    }
    return {data, SizeofResource(program, found)};
}
