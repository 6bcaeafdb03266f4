#pragma once

#include <filesystem>
#include <string>

// A working folder of the tests' own, holding a copy of the game's pictures
// in files/ (or nothing), made the process's working folder while it lives:
// the game finds its pictures below the working folder.
class PlayFolder
{
public:
    explicit PlayFolder(bool withFiles = true);
    ~PlayFolder();
    PlayFolder(const PlayFolder&) = delete;
    PlayFolder& operator=(const PlayFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Copies the game's pictures into files/, replacing what is there.
    void copyFiles() const;

    // Where the game's own pictures are (the source tree's files/).
    static std::filesystem::path sourceFiles();

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};
