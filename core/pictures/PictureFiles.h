#pragma once

// The system's side of reading a picture file: the few calls that name the
// system (open a file, tell its kind and size, read it, give a full path).
// Everything else about reading (the bound, a file that grows, the reason
// for every failure) is the same on every system and lives in
// PictureLoad.cpp, which stands on this.

#include "core/pictures/PictureCheck.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Why the system refused a step, as it said it.
struct FileFailure
{
    // The system's own words for the error, in the user's language (UTF-8),
    // as it gave them; empty when it has none, and then code says which.
    std::string words;
    unsigned long code = 0;
    // The working folder no longer exists, which is why a relative path
    // names nothing.
    bool workingFolderGone = false;
    // What the path names is a file of a kind that cannot be opened at all
    // (a socket); the reason then says what it is.
    std::optional<pictureReason::FileKind> kind;
};

// What the system tells of the file that was opened.
struct FileStatus
{
    bool regular = false;
    // What it is, when it is not a regular file.
    pictureReason::FileKind kind = pictureReason::FileKind::Other;
    std::int64_t size = 0;
};

// A file open for reading; closed when destroyed.
class ReadableFile
{
public:
    virtual ~ReadableFile() = default;
    // The kind and size of the file that was opened (not of whatever the path
    // names by now), or false with failure set.
    virtual bool status(FileStatus& status, FileFailure& failure) = 0;
    // Reads up to most bytes into out: how many, 0 at the end, or -1 with
    // failure set. An interrupted read is retried here.
    virtual std::int64_t read(char* out, std::size_t most, FileFailure& failure) = 0;
};

class PictureFiles
{
public:
    virtual ~PictureFiles() = default;
    // The full path of path (UTF-8, relative to the working folder as the
    // system sees it now), as a message names the file; path as it is when
    // there is no working folder to take it from.
    virtual std::string fullPath(const char* path) const = 0;
    // Opens the file at path for reading, without waiting (a FIFO would
    // block the open for ever) and without making it the controlling
    // terminal. Returns nullptr with failure set when it cannot.
    virtual std::unique_ptr<ReadableFile> open(const char* path, FileFailure& failure) const = 0;
};
