// Reading a picture file as the core does it on every platform, over a
// system and a decoder made up here: what it reads, how it bounds a file
// that grows, the reason for every refusal and what the decoder is handed.
#include "core/pictures/PictureLoad.h"
#include "png/Png.h"

#include <doctest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace {

using pictureReason::FileKind;

// A system whose one file is scripted: what opening it says, what its status
// says, and what reading it gives.
struct ScriptedFile
{
    // When set, opening fails with this failure and no ReadableFile is made.
    std::optional<FileFailure> openFails;
    // When set, status fails with it before any read is tried.
    std::optional<FileFailure> statusFails;
    // Passes by default, as a file of size 0. notRegular below sets its first field false to name
    // another kind.
    FileStatus status{true, FileKind::Other, 0};
    // What the reads give, before any zeros.
    std::string content;
    // Bytes of nothing after the content, so that a file can pass the bound
    // without being built.
    std::size_t zerosAfter = 0;
    // The read that fails, counted from 0, and how.
    std::optional<std::pair<int, FileFailure>> readFails;
};

// Reads the scripted file from its start with its own position, so each open begins afresh.
class ScriptedReading : public ReadableFile
{
public:
    explicit ScriptedReading(const ScriptedFile& file)
        : m_file(file)
    {
    }
    bool status(FileStatus& status, FileFailure& failure) override
    {
        if (m_file.statusFails) {
            failure = *m_file.statusFails;
            return false;
        }
        status = m_file.status;
        return true;
    }
    std::int64_t read(char* out, std::size_t most, FileFailure& failure) override
    {
        // m_reads counts only while a failure is scripted, since && stops before it otherwise. The
        // read with the scripted number returns -1 and leaves the position where it was.
        if (m_file.readFails && m_file.readFails->first == m_reads++) {
            failure = m_file.readFails->second;
            return -1;
        }
        // A few kilobytes at a time, as a pipe or a network share gives them.
        most = std::min<std::size_t>(most, 4096);
        const std::size_t whole = m_file.content.size() + m_file.zerosAfter;
        // What is left, and zero once the end is reached. With 10 bytes in all, 8 given and 4096
        // asked, 2 come back; after that 0, which the reader takes as the end.
        const std::size_t part = std::min(most, whole - std::min(whole, m_at));
        for (std::size_t i = 0; i < part; ++i, ++m_at)
            out[i] = m_at < m_file.content.size() ? m_file.content[m_at] : '\0';
        return std::int64_t(part);
    }

private:
    // Held by reference: the ScriptedFile must outlive the reading, as it does in each test here.
    const ScriptedFile& m_file;
    std::size_t m_at = 0;
    int m_reads = 0;
};

class ScriptedFiles : public PictureFiles
{
public:
    explicit ScriptedFiles(const ScriptedFile& file)
        : m_file(file)
    {
    }
    // Every path is put under /play/, which is why each refusal names /play/files/a.png.
    std::string fullPath(const char* path) const override { return std::string("/play/") + path; }
    // The path is not looked at: there is one file.
    std::unique_ptr<ReadableFile> open(const char*, FileFailure& failure) const override
    {
        if (m_file.openFails) {
            failure = *m_file.openFails;
            return nullptr;
        }
        return std::make_unique<ScriptedReading>(m_file);
    }

private:
    const ScriptedFile& m_file;
};

// A decoder that says what it is told to, and keeps what it was handed.
class ScriptedDecoder : public PictureDecoder
{
public:
    // What decode returns. Decoded also fills the picture at the checked size.
    PictureDecoding outcome;
    bool throwsBadAlloc = false;
    // Mutable because decode is const. It stays empty until decode is called, which the bound test
    // relies on.
    mutable std::string handed;

    PictureDecoding decode(std::string_view png, const CheckedPicture& checked, Picture& picture) const override
    {
        handed = std::string(png);
        // The bytes are kept before throwing, so a test can still see what was handed.
        if (throwsBadAlloc)
            throw std::bad_alloc();
        if (outcome.outcome == PictureDecoding::Outcome::Decoded) {
            picture.width = int(checked.width);
            picture.height = int(checked.height);
            // Opaque black in every pixel: only the size matters to the tests.
            picture.pixels.assign(std::size_t(picture.width) * std::size_t(picture.height), 0xFF000000u);
        }
        return outcome;
    }
};

// Builds a failure of the given words, number and working-folder flag. Its kind is left as
// FileFailure starts it.
FileFailure failure(std::string words, unsigned long code = 0, bool folderGone = false)
{
    FileFailure made;
    made.words = std::move(words);
    made.code = code;
    made.workingFolderGone = folderGone;
    return made;
}

// A failure that also names a kind. As the socket row shows, the kind becomes the reason, not
// these words.
FileFailure ofKind(FileKind kind)
{
    FileFailure made = failure("No such device or address", 6);
    made.kind = kind;
    return made;
}

// A sound 3 × 2 RGB picture.
std::string sound()
{
    return png::picture(3, 2, 8, 2, false);
}

// The status size matches the content, as an honest system would report. The bound tests change it
// afterwards.
ScriptedFile holding(std::string content)
{
    ScriptedFile file;
    file.status.size = std::int64_t(content.size());
    file.content = std::move(content);
    return file;
}

// Each refusal is checked for the /play/ path and the message built from it, then only its reason
// is returned. A load that throws nothing returns (loaded), which matches no reason.
std::string reasonOf(const ScriptedFile& file, const ScriptedDecoder& decoder = {})
{
    try {
        loadPicture("files/a.png", ScriptedFiles(file), decoder);
    } catch (const PictureError& error) {
        CHECK(error.shownPath() == "/play/files/a.png");
        CHECK(std::string(error.what()) == "Cannot open file \"/play/files/a.png\". " + error.reason());
        return error.reason();
    }
    return "(loaded)";
}

} // namespace

TEST_CASE("every refusal of the system becomes its reason")
{
    struct Row
    {
        const char* name;
        ScriptedFile file;
        const char* reason;
    };
    ScriptedFile readFails = holding(sound());
    // The very first read fails.
    readFails.readFails = {{0, failure("Input/output error", 5)}};
    ScriptedFile laterReadFails = holding(sound());
    // About 10,000 zeros follow the picture. At 4096 bytes a read, read 2 starts at byte 8192 with
    // bytes still left, so the failure lands mid-file.
    laterReadFails.content += std::string(10000, '\0');
    laterReadFails.status.size = std::int64_t(laterReadFails.content.size());
    laterReadFails.readFails = {{2, failure("The network name is no longer available.\r\n", 64)}};
    ScriptedFile statusFails;
    statusFails.statusFails = failure("Stale file handle", 116);
    const auto opening = [](FileFailure how) {
        ScriptedFile file;
        file.openFails = std::move(how);
        return file;
    };
    const auto notRegular = [](FileKind kind) {
        ScriptedFile file;
        file.status = {false, kind, 0};
        return file;
    };
    // Trailing CR LF are dropped, and a full stop is added only where the words end without one;
    // the Japanese stop counts as one. Words empty once trimmed give the error's number instead.
    const Row rows[] = {
        // POSIX gives words without a stop, Windows with one and a line break.
        {"words without a stop", opening(failure("Permission denied", 13)), "Permission denied."},
        {"words with a stop and a line break", opening(failure("Access is denied.\r\n", 5)), "Access is denied."},
        {"Japanese words with their own stop", opening(failure("アクセスが拒否されました。\r\n", 5)),
         "アクセスが拒否されました。"},
        {"no words", opening(failure("", 1234)), "The system refused it (error 1234), without saying why."},
        {"only a line break", opening(failure("\r\n", 317)), "The system refused it (error 317), without saying why."},
        {"working folder gone", opening(failure("No such file or directory", 2, true)),
         "No such file or directory. The working folder no longer exists."},
        {"a socket, which does not open", opening(ofKind(FileKind::Socket)), "It is a socket, not a picture file."},
        {"status refused", statusFails, "Stale file handle."},
        {"a folder", notRegular(FileKind::Folder), "It is a folder, not a picture file."},
        {"a FIFO", notRegular(FileKind::Fifo), "It is a named pipe (FIFO), not a picture file."},
        {"a character device", notRegular(FileKind::CharacterDevice), "It is a character device, not a picture file."},
        {"a block device", notRegular(FileKind::BlockDevice), "It is a block device, not a picture file."},
        {"something else", notRegular(FileKind::Other), "It is not a regular file."},
        {"the first read refused", readFails, "Input/output error."},
        {"a later read refused", laterReadFails, "The network name is no longer available."},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            CHECK(reasonOf(row.file) == row.reason);
        }
    }
}

TEST_CASE("no more than the bound is read, however the file grows or shrinks")
{
    // 32 MiB, 33,554,432 bytes, as the messages below give it.
    constexpr std::size_t bound = std::size_t(maxPictureFileBytes);
    SUBCASE("larger than the bound when opened: refused before a byte is read")
    {
        ScriptedFile file = holding(sound());
        file.status.size = maxPictureFileBytes + 1;
        // Any read would fail with other words, so this reason proves the status size alone
        // refused the file.
        file.readFails = {{0, failure("read at all", 1)}};
        CHECK(reasonOf(file)
              == "The file holds 33554433 bytes, more than the 33554432 bytes (32 MiB) a picture file may have.");
    }
    SUBCASE("within the bound when opened, past it when read")
    {
        ScriptedFile file = holding(sound());
        // Content and zeros make bound + 1 bytes while the status says 100: the reads, not the
        // status, find the excess.
        file.zerosAfter = bound + 1 - file.content.size();
        file.status.size = 100;
        CHECK(reasonOf(file)
              == "The file grew while it was read, to more than the 33554432 bytes (32 MiB) a picture file may have.");
    }
    SUBCASE("at the bound when opened, a byte past it when read")
    {
        ScriptedFile file = holding(sound());
        file.zerosAfter = bound + 1 - file.content.size();
        // A status at the bound is still allowed; the one byte past it, found by reading, is what
        // refuses the file.
        file.status.size = maxPictureFileBytes;
        CHECK(reasonOf(file)
              == "The file grew while it was read, to more than the 33554432 bytes (32 MiB) a picture file may have.");
    }
    SUBCASE("grown to the bound exactly: read whole")
    {
        ScriptedFile file = holding(sound());
        // Exactly the bound in all, with a status of 0. Reading goes on until the reads give
        // nothing, and the bound itself is allowed.
        file.zerosAfter = bound - file.content.size();
        file.status.size = 0;
        const std::string bytes = readPictureFile("files/a.png", "/play/files/a.png", ScriptedFiles(file));
        CHECK(bytes.size() == bound);
        // The picture's bytes come first, then the zeros.
        CHECK(bytes.compare(0, file.content.size(), file.content) == 0);
    }
    SUBCASE("shorter than its status said: what there is")
    {
        ScriptedFile file = holding(sound());
        // A status larger than the content does not make the reader wait for more: what the reads
        // give is the file.
        file.status.size = 100000;
        CHECK(readPictureFile("files/a.png", "/play/files/a.png", ScriptedFiles(file)) == file.content);
    }
}

TEST_CASE("the decoder is handed only what the checks pass on, and its outcome becomes the reason")
{
    // A description and another text chunk between header and data: the
    // decoder gets neither; the description goes to the picture.
    const std::string file = png::withChunkAtTheEnd(
        png::withChunkAtTheEnd(sound(), png::descriptionChunk("ポコ")), png::chunk("tEXt", std::string("Comment\0x", 9)));
    SUBCASE("decoded")
    {
        ScriptedDecoder decoder;
        const Picture picture = loadPicture("files/a.png", ScriptedFiles(holding(file)), decoder);
        CHECK(picture.width == 3);
        CHECK(picture.height == 2);
        CHECK(picture.description == "ポコ");
        // The description and the tEXt chunk were cut out, so the decoder got exactly the sound
        // picture.
        CHECK(decoder.handed == sound());
    }

    // Picture data that the rows below expect to be called damaged, whatever the decoder reports.
    const std::string damagedData = png::signature() + png::header(3, 2)
        + png::chunk("IDAT", std::string("\x78\x01\x07", 3) + std::string(20, '\0')) + png::chunk("IEND", "");
    // A 3 × 2 RGB row is a filter byte and 9 sample bytes, so these 10 bytes are one row of the
    // two.
    const std::string oneRow = png::signature() + png::header(3, 2)
        + png::chunk("IDAT", png::storedZlib(std::string(10, '\0'))) + png::chunk("IEND", "");
    struct Row
    {
        const char* name;
        std::string file;
        PictureDecoding outcome;
        const char* reason;
    };
    using Outcome = PictureDecoding::Outcome;
    // A refusal whose words begin with a chunk name and a colon names that chunk; other words name
    // the picture. A Stopped outcome is explained by the data themselves whenever they are damaged
    // or short.
    const Row rows[] = {
        {"out of memory", sound(), {Outcome::OutOfMemory, {}, 0}, "There is not enough memory to read it."},
        {"refused, naming a chunk", sound(), {Outcome::Refused, "PLTE: invalid", 0},
         "The file is damaged: its PLTE chunk cannot be decoded (invalid)."},
        {"refused", sound(), {Outcome::Refused, "Invalid IHDR data", 0},
         "The file is damaged: its picture cannot be decoded (Invalid IHDR data)."},
        // Stopped short: the data say why, whatever the decoder's number.
        {"stopped, data damaged", damagedData, {Outcome::Stopped, {}, 0},
         "The file is damaged: its IDAT chunk cannot be decoded (invalid block type)."},
        {"stopped with a number, data damaged", damagedData, {Outcome::Stopped, {}, 0x88982F07},
         "The file is damaged: its IDAT chunk cannot be decoded (invalid block type)."},
        {"stopped, data ending after one row", oneRow, {Outcome::Stopped, {}, 0},
         "The file is damaged: its IDAT chunk cannot be decoded (not enough image data)."},
        {"stopped with a number, data ending after one row", oneRow, {Outcome::Stopped, {}, 0x88982F07},
         "The file is damaged: its IDAT chunk cannot be decoded (not enough image data)."},
        // Only whole data leave the decoder's own number to say it.
        {"stopped with a number, data whole", sound(), {Outcome::Stopped, {}, 0x88982F07},
         "The file is damaged: the system's PNG reader cannot decode its picture (error 0x88982F07)."},
        {"stopped without a number, data whole", sound(), {Outcome::Stopped, {}, 0},
         "The file is damaged: its IDAT chunk cannot be decoded (not enough image data)."},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            ScriptedDecoder decoder;
            decoder.outcome = row.outcome;
            CHECK(reasonOf(holding(row.file), decoder) == row.reason);
        }
    }
    SUBCASE("a decoder that runs out of memory by throwing")
    {
        ScriptedDecoder decoder;
        decoder.throwsBadAlloc = true;
        // A thrown bad_alloc is worded the same as a returned OutOfMemory.
        CHECK(reasonOf(holding(sound()), decoder) == "There is not enough memory to read it.");
    }
    SUBCASE("a picture past the bound never reaches the decoder")
    {
        ScriptedDecoder decoder;
        CHECK(reasonOf(holding(png::signature() + png::header(8192, 4097, 16, 6, false)
                               + png::chunk("IDAT", png::storedZlib("")) + png::chunk("IEND", "")),
                       decoder)
              == "The picture is 8192 × 4097 pixels and needs 128.03 MiB to decode, more than the 128 MiB allowed.");
        // Nothing was handed: the bound refused the picture before decode was called.
        CHECK(decoder.handed.empty());
    }
    SUBCASE("an extension without a reader: the file is never opened")
    {
        ScriptedFile opened;
        // Opening is scripted to fail with other words, so the extension reason proves the file
        // was never opened.
        opened.openFails = failure("opened", 1);
        try {
            loadPicture("files/a.jpg", ScriptedFiles(opened), ScriptedDecoder());
            // Reached only if loadPicture returns instead of throwing.
            FAIL("a .jpg file was loaded");
        } catch (const PictureError& error) {
            // The path is still made full under /play/, though the file was never opened.
            CHECK(std::string(error.what()) == "Cannot open file \"/play/files/a.jpg\". Unknown picture file extension.");
        }
    }
}
