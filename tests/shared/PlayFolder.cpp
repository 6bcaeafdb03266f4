#include "shared/PlayFolder.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A new folder below the system's temporary folder; never one that exists.
fs::path makeFolder()
{
    std::random_device entropy;
    std::mt19937_64 names(entropy());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("wenderlow-play-" + std::to_string(names()));
        if (fs::create_directory(candidate))
            return candidate;
    }
    throw std::runtime_error("no new folder could be made in " + base.string());
}

} // namespace

fs::path PlayFolder::sourceFiles()
{
    return fs::u8path(WENDERLOW_FILES_DIR);
}

PlayFolder::PlayFolder(bool withFiles)
    : m_path(makeFolder())
    , m_previous(fs::current_path())
{
    if (withFiles)
        copyFiles();
    fs::current_path(m_path);
}

PlayFolder::~PlayFolder()
{
    std::error_code ignored;
    fs::current_path(m_previous, ignored);
    fs::remove_all(m_path, ignored);
}

void PlayFolder::copyFiles() const
{
    const fs::path files = m_path / "files";
    fs::create_directories(files);
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceFiles())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".png")
            continue;
        const fs::path target = files / entry.path().filename();
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        // A copy of a read-only file is read-only too: it could be neither
        // replaced by the next copy nor removed on Windows.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                                    | fs::perms::others_read);
    }
}
