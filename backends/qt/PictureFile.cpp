#include "backends/qt/PictureFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <png.h>
#include <zlib.h>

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

// Where the message says the file is. Only the message needs a full path: the
// file itself is opened by the relative one.
std::string shownPath(const QString& path)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path).toStdString();
    char* folder = ::getcwd(nullptr, 0);
    if (!folder)
        return path.toStdString();
    const QString full = QDir::cleanPath(QFile::decodeName(folder) + QLatin1Char('/') + path);
    std::free(folder);
    return full.toStdString();
}

[[noreturn]] void fail(const QString& path, const std::string& reason)
{
    throw PictureError(shownPath(path), reason);
}

std::string systemReason(int error)
{
    const std::string words = QString::fromLocal8Bit(std::strerror(error)).toStdString();
    errno = 0;
    char* folder = ::getcwd(nullptr, 0);
    const bool folderGone = !folder && errno == ENOENT;
    std::free(folder);
    return pictureReason::systemError(words, folderGone);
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

struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The whole file, read only if it is a regular file within the bound. The
// open never waits (a FIFO would block it for ever), and the checks look at
// the file that was opened, so nothing can swap it in between.
QByteArray readRegularFile(const QString& path)
{
    const Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all; say what it is rather than
        // "No such device or address".
        struct stat status;
        if (error == ENXIO && ::stat(QFile::encodeName(path).constData(), &status) == 0)
            fail(path, pictureReason::notARegularFile(kindOf(status.st_mode)));
        fail(path, systemReason(error));
    }
    struct stat status;
    if (::fstat(file.fd, &status) != 0)
        fail(path, systemReason(errno));
    if (!S_ISREG(status.st_mode))
        fail(path, pictureReason::notARegularFile(kindOf(status.st_mode)));
    if (status.st_size > maxPictureFileBytes)
        fail(path, pictureReason::tooLarge(status.st_size));

    // The file may grow while it is read: never read more than the bound, and
    // one byte past it tells that it grew beyond.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maxPictureFileBytes)
                fail(path, pictureReason::grewWhileRead());
            bytes.resize(qMin<qsizetype>(bytes.size() * 2 + 4096, maxPictureFileBytes + 1));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(path, systemReason(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

// What libpng says, kept here instead of on the terminal, and what it decoded.
struct Decoding
{
    char complaint[200] = {};
    char warning[200] = {};
    bool outOfMemory = false;
    bool interlaced = false;
    bool complete = false;
    QImage image;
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

// The header is in: choose 32 bits a pixel in the native order of
// QImage::Format_RGB32 or Format_ARGB32, and make the picture.
void onHeader(png_structp png, png_infop info)
{
    auto* decoding = static_cast<Decoding*>(png_get_progressive_ptr(png));
    const int colourType = png_get_color_type(png, info);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    // The sizes are within the bounds already checked, so a null image means
    // that its memory could not be had.
    decoding->image = QImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (decoding->image.isNull()) {
        decoding->outOfMemory = true;
        png_error(png, "no memory for the picture");
    }
    if (png_get_rowbytes(png, info) != size_t(decoding->image.bytesPerLine()))
        png_error(png, "unexpected row size");
    decoding->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
}

void onRow(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    auto* decoding = static_cast<Decoding*>(png_get_progressive_ptr(png));
    if (number >= png_uint_32(decoding->image.height()))
        return;
    png_progressive_combine_row(png, decoding->image.bits() + qsizetype(number) * decoding->image.bytesPerLine(), row);
    if (number + 1 == png_uint_32(decoding->image.height()) && pass == (decoding->interlaced ? 6 : 0))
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
bool decode(png_structp png, png_infop info, DecoderStream& stream, Decoding& decoding)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_progressive_read_fn(png, &decoding, onHeader, onRow, onEnd);
    png_set_user_limits(png, maxPictureSide, maxPictureSide);
    png_set_chunk_malloc_max(png, maxPictureFileBytes);
    unsigned char piece[4096];
    while (!decoding.complete) {
        const std::size_t got = stream.read(piece, sizeof piece);
        if (got == 0)
            break;
        png_process_data(png, info, piece, got);
    }
    return true;
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

// How many bytes the picture's compressed data inflate to when it is whole:
// a filter byte and the pixels of each row, pass by pass when interlaced.
std::uint64_t pictureDataBytes(std::string_view png)
{
    const std::uint64_t width = bigEndian32(png, 16), height = bigEndian32(png, 20);
    const unsigned depth = static_cast<unsigned char>(png[24]);
    const unsigned colour = static_cast<unsigned char>(png[25]);
    const unsigned channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const std::uint64_t bits = std::uint64_t(depth) * channels;
    const auto rows = [&](std::uint64_t w, std::uint64_t h) { return w == 0 ? 0 : h * (1 + (w * bits + 7) / 8); };
    if (png[28] == 0)
        return rows(width, height);
    static constexpr unsigned x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr unsigned dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (width > x0[pass] && height > y0[pass])
            total += rows((width - x0[pass] + dx[pass] - 1) / dx[pass], (height - y0[pass] + dy[pass] - 1) / dy[pass]);
    }
    return total;
}

// Why the picture's compressed data gave out: libpng takes damaged
// compressed data for a mere warning and then delivers no more rows, so zlib
// is asked here, on the IDAT chunks of a file already checked, for no more
// than the picture needs.
std::string pictureDataProblem(std::string_view png)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return pictureReason::notEnoughMemory();
    const std::uint64_t needed = pictureDataBytes(png);
    unsigned char out[65536];
    std::string damage;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = bigEndian32(png, at);
        const std::string_view type = png.substr(at + 4, 4);
        if (type == "IEND")
            break;
        if (type == "IDAT") {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(png.data() + at + 8));
            stream.avail_in = uInt(length);
            int result = Z_OK;
            while (stream.avail_in > 0 && stream.total_out < needed && result == Z_OK) {
                stream.next_out = out;
                stream.avail_out = sizeof out;
                result = inflate(&stream, Z_NO_FLUSH);
            }
            if (result != Z_OK && result != Z_BUF_ERROR) {
                if (result != Z_STREAM_END)
                    damage = stream.msg ? stream.msg : "error " + std::to_string(result);
                break;
            }
            if (stream.total_out >= needed)
                break;
        }
        at += 12 + length;
    }
    inflateEnd(&stream);
    return damage.empty() ? pictureReason::pictureDataEndsEarly() : pictureReason::pictureDataDamaged(damage);
}

// In the form the picture control keeps, so that it need not convert a copy:
// premultiplied in place, exactly as QImage's own conversion does it.
void premultiply(QImage& image)
{
    if (image.format() != QImage::Format_ARGB32)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            pixel[x] = qPremultiply(pixel[x]);
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decodeFile(const QString& path)
{
    const QByteArray file = readRegularFile(path);
    const std::string_view bytes(file.constData(), size_t(file.size()));
    const CheckedPicture checked = checkPicture(bytes, shownPath(path));

    DecoderStream stream(bytes, checked);
    Decoding decoding;
    const PngReader reader(decoding);
    if (!reader.info)
        fail(path, pictureReason::notEnoughMemory());
    const bool decoded = decode(reader.png, reader.info, stream, decoding);
    if (decoding.outOfMemory)
        fail(path, pictureReason::notEnoughMemory());
    if (!decoded)
        fail(path, pictureReason::cannotDecode(decoding.complaint, false));
    if (!decoding.complete)
        fail(path, pictureDataProblem(bytes));
    premultiply(decoding.image);
    if (!checked.description.empty())
        decoding.image.setText(QStringLiteral("Description"), QString::fromStdString(checked.description));
    return std::move(decoding.image);
}

} // namespace

QImage loadPictureFile(const QString& path)
{
    if (!hasPictureExtension(QFile::encodeName(path).toStdString()))
        fail(path, pictureReason::unknownExtension());
    try {
        return decodeFile(path);
    } catch (const std::bad_alloc&) {
        // Everything the load took is given back by now.
        fail(path, pictureReason::notEnoughMemory());
    }
}
