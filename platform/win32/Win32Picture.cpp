// Pictures on Windows: files read with the system's own calls, checked by the
// shared checks, decoded by WIC.
#include "platform/Picture.h"
#include "platform/PictureChecks.h"

#include "Resources.h"
#include "Wic.h"
#include "Win32Platform.h"
#include "resources.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// The file's full Windows path, as the message names it; the file itself is
// opened by the relative one.
std::string fullPath(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return toUtf8(path);
    std::wstring full(size, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(got < size ? got : 0);
    return toUtf8(full.empty() ? path : full);
}

// The system's reason for an error, in the user's language.
std::string systemReason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length && text ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' '))
        reason.pop_back();
    if (reason.empty())
        return "System error " + std::to_string(error) + ".";
    if (reason.back() != L'.' && reason.back() != L'\x3002')
        reason += L'.';
    return toUtf8(reason);
}

struct Handle
{
    HANDLE h;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// The whole file, read only if it is a regular file within the bound. The
// checks look at the file that was opened, so nothing can swap it in between.
std::vector<unsigned char> readRegularFile(const std::wstring& path, const std::string& shown)
{
    // Folders open too (backup semantics), so that one is named as a folder
    // rather than refused as "access denied". Others may read and write the
    // file meanwhile; a program that holds it without sharing makes this
    // fail with the system's reason.
    const Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE)
        refusePicture(shown, systemReason(GetLastError()));
    switch (GetFileType(file.h)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        refusePicture(shown, fileKindReason(FileKind::NamedPipe));
    case FILE_TYPE_CHAR:
        refusePicture(shown, fileKindReason(FileKind::CharacterDevice));
    default:
        refusePicture(shown, fileKindReason(FileKind::Other));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.h, &information))
        refusePicture(shown, systemReason(GetLastError()));
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        refusePicture(shown, fileKindReason(FileKind::Folder));
    const std::int64_t size = std::int64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    if (size > maxPictureFileBytes)
        refusePicture(shown, tooLargeReason(size));

    // The file may grow while it is read: never read more than the bound.
    std::vector<unsigned char> bytes(std::size_t(size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (std::int64_t(bytes.size()) > maxPictureFileBytes)
                refusePicture(shown, tooLargeReason(std::int64_t(filled)));
            bytes.resize(std::min<std::size_t>(bytes.size() * 2 + 4096, std::size_t(maxPictureFileBytes) + 1));
        }
        DWORD got = 0;
        if (!ReadFile(file.h, bytes.data() + filled, DWORD(bytes.size() - filled), &got, nullptr))
            refusePicture(shown, systemReason(GetLastError()));
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

std::string hresultText(HRESULT status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
    return text;
}

// Checks and decodes PNG bytes; returns "" or the reason they were refused.
std::string decode(const unsigned char* bytes, std::size_t size, Picture& picture)
{
    PngFacts facts;
    std::string refused = checkPngBytes(bytes, size, facts);
    if (!refused.empty())
        return refused;
    DecodedPicture decoded;
    const HRESULT status = decodePng(bytes, size, decoded);
    if (status == E_OUTOFMEMORY)
        return "There is not enough memory to read it.";
    if (FAILED(status))
        return "The file is damaged: the system's PNG reader cannot decode its picture (error "
            + hresultText(status) + ").";
    picture.width = decoded.width;
    picture.height = decoded.height;
    picture.opaque = decoded.opaque;
    picture.pixels = std::move(decoded.pixels);
    picture.description = facts.description;
    return {};
}

} // namespace

Picture embeddedPicture(const char* name)
{
    const int id = std::strcmp(name, "title") == 0 ? WENDERLOW_TITLE_PICTURE
                 : std::strcmp(name, "start") == 0 ? WENDERLOW_START_PICTURE
                                                   : WENDERLOW_ICON_PICTURE;
    const ResourceBytes png = resourceBytes(id);
    Picture picture;
    const std::string refused = decode(static_cast<const unsigned char*>(png.data), png.size, picture);
    if (!refused.empty()) {
        MessageBoxW(nullptr, toWide("The program is damaged: its picture " + std::string(name) + " cannot be shown. "
                                    + refused).c_str(),
                    L"Wenderlow", MB_OK | MB_ICONERROR);
        ExitProcess(3);
    }
    return picture;
}

Picture loadPicture(const char* path)
{
    // The game writes its paths with a forward slash; Windows takes either.
    const std::wstring wide = toWide(path);
    const std::string shown = fullPath(wide);
    if (!hasPictureExtension(path))
        refusePicture(shown, unknownExtensionReason);
    const std::vector<unsigned char> bytes = readRegularFile(wide, shown);
    Picture picture;
    const std::string refused = decode(bytes.data(), bytes.size(), picture);
    if (!refused.empty())
        refusePicture(shown, refused);
    return picture;
}
