// Pictures on Windows: files read with the system's own calls, checked by the
// shared checks, decoded by WIC.
#include "core/pictures/Picture.h"
#include "core/pictures/PictureCheck.h"

#include "Resources.h"
#include "Wic.h"
#include "Win32Platform.h"
#include "ResourceIds.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace {

// The file's full Windows path, as the message names it.
std::wstring fullPath(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(got < size ? got : 0);
    return full.empty() ? path : full;
}

// The system's reason for an error, in the user's language; its number when
// it has no words for it.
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
        return pictureReason::systemRefused(error);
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
        throw PictureError(shown, systemReason(GetLastError()));
    switch (GetFileType(file.h)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        throw PictureError(shown, pictureReason::notARegularFile(pictureReason::FileKind::Fifo));
    case FILE_TYPE_CHAR:
        throw PictureError(shown, pictureReason::notARegularFile(pictureReason::FileKind::CharacterDevice));
    default:
        throw PictureError(shown, pictureReason::notARegularFile(pictureReason::FileKind::Other));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.h, &information))
        throw PictureError(shown, systemReason(GetLastError()));
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw PictureError(shown, pictureReason::notARegularFile(pictureReason::FileKind::Folder));
    const std::int64_t size = std::int64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    if (size > maxPictureFileBytes)
        throw PictureError(shown, pictureReason::tooLarge(size));

    // The file may grow while it is read: never read more than the bound.
    std::vector<unsigned char> bytes(std::size_t(size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (std::int64_t(bytes.size()) > maxPictureFileBytes)
                throw PictureError(shown, pictureReason::grewWhileRead());
            bytes.resize(std::min<std::size_t>(bytes.size() * 2 + 4096, std::size_t(maxPictureFileBytes) + 1));
        }
        DWORD got = 0;
        if (!ReadFile(file.h, bytes.data() + filled, DWORD(bytes.size() - filled), &got, nullptr))
            throw PictureError(shown, systemReason(GetLastError()));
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

// Checks and decodes PNG bytes, or throws PictureError naming path. WIC is
// handed only what the checks pass on (see checkPicture): it would accept
// bad checksums and a missing end, and it has no bounds of its own. Those
// bytes take the file's place, so that the file's bytes are held once.
Picture decode(std::vector<unsigned char> bytes, const std::string& path)
{
    const CheckedPicture checked =
        checkPicture(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path, &decoderMemory);
    // The ranges are in the file's order and never overlap, so each moves
    // down to where the ones before it end.
    std::size_t kept = 0;
    for (const auto& [from, length] : checked.decoderRanges) {
        std::memmove(bytes.data() + kept, bytes.data() + from, length);
        kept += length;
    }
    bytes.resize(kept);
    DecodedPicture decoded;
    const HRESULT status = decodePng(bytes.data(), bytes.size(), decoded);
    if (status == E_OUTOFMEMORY)
        throw PictureError(path, pictureReason::notEnoughMemory());
    if (FAILED(status))
        throw PictureError(path, "The file is damaged: the system's PNG reader cannot decode its picture (error "
                                     + hresultText(status) + ").");
    Picture picture;
    picture.width = decoded.width;
    picture.height = decoded.height;
    picture.opaque = decoded.opaque;
    picture.pixels = std::move(decoded.pixels);
    picture.description = checked.description;
    return picture;
}

} // namespace

Picture embeddedPicture(const char* name)
{
    const int id = std::strcmp(name, "title") == 0 ? WENDERLOW_TITLE_PICTURE
                 : std::strcmp(name, "start") == 0 ? WENDERLOW_START_PICTURE
                                                   : WENDERLOW_ICON_PICTURE;
    const ResourceBytes png = resourceBytes(id);
    try {
        const auto* begin = static_cast<const unsigned char*>(png.data);
        return decode(std::vector<unsigned char>(begin, begin + png.size), name);
    } catch (const PictureError& error) {
        MessageBoxW(nullptr, toWide(std::string("The program is damaged: its picture ") + name
                                    + " cannot be shown. " + error.reason()).c_str(),
                    L"Wenderlow", MB_OK | MB_ICONERROR);
        ExitProcess(3);
    }
}

std::wstring extendedLengthPath(const std::wstring& full)
{
    // Already in the form, or a device's name: as it is.
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0)
        return full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

Picture loadPicture(const char* path)
{
    // The game writes its paths with a forward slash; the full path has the
    // system's backslashes. A program that does not declare long paths
    // cannot open a full path of more than MAX_PATH characters, which a
    // deep working folder gives, unless it is in the extended form; every
    // Windows takes that form, whatever its settings.
    const std::wstring full = fullPath(toWide(path));
    const std::string shown = toUtf8(full);
    if (!hasPictureExtension(path))
        throw PictureError(shown, pictureReason::unknownExtension());
    try {
        return decode(readRegularFile(extendedLengthPath(full), shown), shown);
    } catch (const std::bad_alloc&) {
        // Everything this load took is given back on the way out.
        throw PictureError(shown, pictureReason::notEnoughMemory());
    }
}
