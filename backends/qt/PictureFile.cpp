#include "backends/qt/PictureFile.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path with "." and ".." and doubled slashes taken out.
std::string cleanPath(const std::string& path)
{
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(at, end - at);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        at = end + 1;
    }
    std::string clean;
    for (const std::string& name : names)
        clean += '/' + name;
    return clean.empty() ? "/" : clean;
}

FileFailure systemFailure(int error)
{
    FileFailure failure;
    failure.code = unsigned(error);
    failure.words = std::strerror(error);
    errno = 0;
    char* folder = ::getcwd(nullptr, 0);
    failure.workingFolderGone = !folder && errno == ENOENT;
    std::free(folder);
    return failure;
}

pictureReason::FileKind kindOf(mode_t mode)
{
    using pictureReason::FileKind;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    return FileKind::Other;
}

class PosixFile : public ReadableFile
{
public:
    explicit PosixFile(int fd)
        : m_fd(fd)
    {
    }
    ~PosixFile() override { ::close(m_fd); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool status(FileStatus& status, FileFailure& failure) override
    {
        struct stat file;
        if (::fstat(m_fd, &file) != 0) {
            failure = systemFailure(errno);
            return false;
        }
        status.regular = S_ISREG(file.st_mode);
        status.kind = kindOf(file.st_mode);
        status.size = file.st_size;
        return true;
    }

    std::int64_t read(char* out, std::size_t most, FileFailure& failure) override
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, out, most);
            if (got >= 0)
                return got;
            if (errno != EINTR) {
                failure = systemFailure(errno);
                return -1;
            }
        }
    }

private:
    int m_fd;
};

class PosixPictureFiles : public PictureFiles
{
public:
    // Only the message needs a full path: the file itself is opened by the
    // relative one.
    std::string fullPath(const char* path) const override
    {
        if (path[0] == '/')
            return cleanPath(path);
        char* folder = ::getcwd(nullptr, 0);
        if (!folder)
            return path;
        const std::string full = cleanPath(std::string(folder) + '/' + path);
        std::free(folder);
        return full;
    }

    std::unique_ptr<ReadableFile> open(const char* path, FileFailure& failure) const override
    {
        const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            failure = systemFailure(errno);
            // A socket cannot be opened at all; say what it is rather than
            // "No such device or address".
            struct stat status;
            if (failure.code == ENXIO && ::stat(path, &status) == 0)
                failure.kind = kindOf(status.st_mode);
            return nullptr;
        }
        try {
            return std::make_unique<PosixFile>(fd);
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
};

// What libpng says, kept here instead of on the terminal, and what it decoded.
struct Decoding
{
    Decoding(Picture& into, const std::vector<std::uint32_t>& colours)
        : picture(into)
        , palette(colours)
    {
    }
    Picture& picture;
    char complaint[200] = {};
    char warning[200] = {};
    bool outOfMemory = false;
    bool interlaced = false;
    bool complete = false;
    // A palette picture's rows come as palette indices and are looked up
    // here in the colours the checks found, already premultiplied.
    bool lookedUp = false;
    const std::vector<std::uint32_t>& palette;
};

void onError(png_structp png, png_const_charp message)
{
    auto* decoding = static_cast<Decoding*>(png_get_error_ptr(png));
    std::snprintf(decoding->complaint, sizeof decoding->complaint, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp message)
{
    auto* decoding = static_cast<Decoding*>(png_get_error_ptr(png));
    std::snprintf(decoding->warning, sizeof decoding->warning, "%s", message);
}

// libpng's and zlib's memory, so that a failed allocation is known as such
// whatever words libpng then finds for it.
png_voidp allocate(png_structp png, png_alloc_size_t size)
{
    void* memory = std::malloc(size);
    if (!memory)
        static_cast<Decoding*>(png_get_mem_ptr(png))->outOfMemory = true;
    return memory;
}

void release(png_structp, png_voidp memory)
{
    std::free(memory);
}

// The header is in: choose 32 bits a pixel, 0xAARRGGBB in the machine's
// order (see Picture), and make room for the picture.
void onHeader(png_structp png, png_infop info)
{
    auto* decoding = static_cast<Decoding*>(png_get_progressive_ptr(png));
    const int colourType = png_get_color_type(png, info);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // The game's pictures have 8-bit palettes. libpng would widen each row in
    // three passes (palette to RGB, blue first, a filler for alpha), the most
    // of the decoding's work; the checks' table of the 256 colours, which
    // are those that libpng makes, does it in one. Interlaced pictures, whose
    // passes libpng puts together itself, and smaller depths go the general
    // way, which paints an index beyond the palette opaque black too.
    decoding->lookedUp = colourType == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8
        && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && decoding->palette.size() == 256;
    const std::size_t pixelBytes = decoding->lookedUp ? 1 : 4;
    if (!decoding->lookedUp)
        png_set_expand(png);
    if (!decoding->lookedUp) {
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        if constexpr (std::endian::native == std::endian::little) {
            png_set_bgr(png);
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        } else {
            png_set_swap_alpha(png);
            png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
        }
        png_set_interlace_handling(png);
    }
    png_read_update_info(png, info);

    Picture& picture = decoding->picture;
    picture.width = int(png_get_image_width(png, info));
    picture.height = int(png_get_image_height(png, info));
    picture.opaque = !alpha;
    // The sizes are within the bounds already checked. The exception must
    // not cross libpng, so it becomes a mark here, and libpng's error after.
    try {
        picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    } catch (const std::bad_alloc&) {
        decoding->outOfMemory = true;
    }
    if (decoding->outOfMemory)
        png_error(png, "no memory for the picture");
    if (png_get_rowbytes(png, info) != std::size_t(picture.width) * pixelBytes)
        png_error(png, "unexpected row size");
    decoding->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
}

void onRow(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    auto* decoding = static_cast<Decoding*>(png_get_progressive_ptr(png));
    Picture& picture = decoding->picture;
    if (number >= png_uint_32(picture.height))
        return;
    std::uint32_t* const pixels = picture.pixels.data() + std::size_t(number) * std::size_t(picture.width);
    if (decoding->lookedUp) {
        for (int x = 0; x < picture.width; ++x)
            pixels[x] = decoding->palette[row[x]];
    } else {
        png_progressive_combine_row(png, reinterpret_cast<png_bytep>(pixels), row);
    }
    if (number + 1 == png_uint_32(picture.height) && pass == (decoding->interlaced ? 6 : 0))
        decoding->complete = true;
}

void onEnd(png_structp, png_infop)
{
}

// The reader for one load; gone with it however the load ends.
struct PngReader
{
    explicit PngReader(Decoding& decoding)
        : png(png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &decoding, onError, onWarning, &decoding, allocate,
                                       release))
        , info(png ? png_create_info_struct(png) : nullptr)
    {
    }
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png;
    png_infop info;
};

// Hands libpng the stream a few kilobytes at a time. Every C++ object that
// its callbacks touch lives in the caller's Decoding, so the jump back from
// libpng's error handler skips no destructor.
bool decode(png_structp png, png_infop info, std::string_view stream, Decoding& decoding)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_progressive_read_fn(png, &decoding, onHeader, onRow, onEnd);
    png_set_user_limits(png, maxPictureSide, maxPictureSide);
    png_set_chunk_malloc_max(png, maxPictureFileBytes);
    constexpr std::size_t piece = 4096;
    for (std::size_t at = 0; !decoding.complete && at < stream.size(); at += piece) {
        const std::size_t size = std::min(piece, stream.size() - at);
        png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(stream.data() + at)), size);
    }
    return true;
}

class LibpngDecoder : public PictureDecoder
{
public:
    // libpng keeps a row or two, not the picture.
    PictureDecoding decode(std::string_view png, const CheckedPicture& checked, Picture& picture) const override
    {
        Decoding decoding(picture, checked.palette);
        const PngReader reader(decoding);
        if (!reader.info)
            return {PictureDecoding::Outcome::OutOfMemory, {}, 0};
        const bool decoded = ::decode(reader.png, reader.info, png, decoding);
        if (decoding.outOfMemory)
            return {PictureDecoding::Outcome::OutOfMemory, {}, 0};
        if (!decoded)
            return {PictureDecoding::Outcome::Refused, decoding.complaint, 0};
        // libpng takes damaged compressed data for a mere warning and then
        // delivers no more rows.
        if (!decoding.complete)
            return {PictureDecoding::Outcome::Stopped, {}, 0};
        if (!picture.opaque && !decoding.lookedUp) {
            for (std::uint32_t& pixel : picture.pixels)
                pixel = premultipliedPixel(pixel);
        }
        return {};
    }
};

} // namespace

const PictureFiles& posixPictureFiles()
{
    static const PosixPictureFiles files;
    return files;
}

const PictureDecoder& libpngPictureDecoder()
{
    static const LibpngDecoder decoder;
    return decoder;
}
