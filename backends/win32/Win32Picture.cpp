// Pictures on Windows: files opened and read with the system's own calls
// and decoded by WIC; the reading itself, the checks and the reasons are the
// core's (core/pictures/PictureLoad.h).
#include "core/Application.h"
#include "core/pictures/Picture.h"
#include "core/pictures/PictureLoad.h"

#include "Resources.h"
#include "Wic.h"
#include "Win32Platform.h"
#include "ResourceIds.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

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

// The system's words for an error, in the user's language, or only its
// number when it has none.
FileFailure systemFailure(DWORD error)
{
    FileFailure failure;
    failure.code = error;
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length && text)
        failure.words = toUtf8(std::wstring(text, length));
    if (text)
        LocalFree(text);
    return failure;
}

class Win32File : public ReadableFile
{
public:
    explicit Win32File(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Win32File() override { CloseHandle(m_handle); }
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    bool status(FileStatus& status, FileFailure& failure) override
    {
        using pictureReason::FileKind;
        switch (GetFileType(m_handle)) {
        case FILE_TYPE_DISK: break;
        case FILE_TYPE_PIPE: status.kind = FileKind::Fifo; return true;
        case FILE_TYPE_CHAR: status.kind = FileKind::CharacterDevice; return true;
        default: status.kind = FileKind::Other; return true;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (!GetFileInformationByHandle(m_handle, &information)) {
            failure = systemFailure(GetLastError());
            return false;
        }
        if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            status.kind = FileKind::Folder;
            return true;
        }
        status.regular = true;
        status.size = std::int64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
        return true;
    }

    std::int64_t read(char* out, std::size_t most, FileFailure& failure) override
    {
        DWORD got = 0;
        if (!ReadFile(m_handle, out, DWORD(std::min<std::size_t>(most, 0x7FFFFFFF)), &got, nullptr)) {
            failure = systemFailure(GetLastError());
            return -1;
        }
        return got;
    }

private:
    HANDLE m_handle;
};

class Win32PictureFiles : public PictureFiles
{
public:
    // The game writes its paths with a forward slash; the full path has the
    // system's backslashes.
    std::string fullPath(const char* path) const override { return toUtf8(::fullPath(toWide(path))); }

    std::unique_ptr<ReadableFile> open(const char* path, FileFailure& failure) const override
    {
        // A program that does not declare long paths cannot open a full path
        // of more than MAX_PATH characters, which a deep working folder
        // gives, unless it is in the extended form; every Windows takes that
        // form, whatever its settings. Folders open too (backup semantics),
        // so that one is named as a folder rather than refused as "access
        // denied". Others may read and write the file meanwhile; a program
        // that holds it without sharing makes this fail with the system's
        // reason.
        const HANDLE file = CreateFileW(extendedLengthPath(::fullPath(toWide(path))).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            failure = systemFailure(GetLastError());
            return nullptr;
        }
        try {
            return std::make_unique<Win32File>(file);
        } catch (...) {
            CloseHandle(file);
            throw;
        }
    }
};

class WicDecoder : public PictureDecoder
{
public:
    PictureDecoding decode(std::string_view png, const CheckedPicture& checked, Picture& picture) const override
    {
        const HRESULT status = decodePng(png.data(), png.size(), checked, picture);
        if (status == E_OUTOFMEMORY)
            return {PictureDecoding::Outcome::OutOfMemory, {}, 0};
        // WIC gives one number for damaged compressed data, too little of it,
        // and much else: the core asks the data which it is.
        if (FAILED(status))
            return {PictureDecoding::Outcome::Stopped, {}, static_cast<unsigned long>(status)};
        return {};
    }
};

} // namespace

const PictureFiles& platformPictureFiles()
{
    static const Win32PictureFiles files;
    return files;
}

const PictureDecoder& platformPictureDecoder()
{
    static const WicDecoder decoder;
    return decoder;
}

Picture loadPicture(const char* path)
{
    return loadPicture(path, platformPictureFiles(), platformPictureDecoder());
}

Picture embeddedPicture(const char* name)
{
    const int id = std::strcmp(name, "title") == 0 ? WENDERLOW_TITLE_PICTURE
                 : std::strcmp(name, "start") == 0 ? WENDERLOW_START_PICTURE
                                                   : WENDERLOW_ICON_PICTURE;
    const ResourceBytes png = resourceBytes(id);
    try {
        const auto* begin = static_cast<const char*>(png.data);
        return decodePicture(std::string(begin, begin + png.size), name, platformPictureDecoder());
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
