#include "platform/PictureFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the message says the file is. Only the message needs a full path: the
// file itself is opened by the relative one.
QString shownPath(const QString& path)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    char* folder = ::getcwd(nullptr, 0);
    if (!folder)
        return path;
    const QString full = QDir::cleanPath(QFile::decodeName(folder) + QLatin1Char('/') + path);
    std::free(folder);
    return full;
}

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    refusePicture(shownPath(path).toStdString(), reason.toStdString());
}

QString systemReason(int error)
{
    QString reason = QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
    errno = 0;
    char* folder = ::getcwd(nullptr, 0);
    if (folder)
        std::free(folder);
    else if (errno == ENOENT)
        reason += QStringLiteral(" The working folder no longer exists.");
    return reason;
}

QString kindReason(mode_t mode)
{
    const FileKind kind = S_ISDIR(mode) ? FileKind::Folder
                        : S_ISFIFO(mode) ? FileKind::NamedPipe
                        : S_ISSOCK(mode) ? FileKind::Socket
                        : S_ISCHR(mode) ? FileKind::CharacterDevice
                        : S_ISBLK(mode) ? FileKind::BlockDevice
                                        : FileKind::Other;
    return QString::fromStdString(fileKindReason(kind));
}

QString tooLarge(std::int64_t bytes)
{
    return QString::fromStdString(tooLargeReason(bytes));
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
            fail(path, kindReason(status.st_mode));
        fail(path, systemReason(error));
    }
    struct stat status;
    if (::fstat(file.fd, &status) != 0)
        fail(path, systemReason(errno));
    if (!S_ISREG(status.st_mode))
        fail(path, kindReason(status.st_mode));
    if (status.st_size > maxPictureFileBytes)
        fail(path, tooLarge(status.st_size));

    // The file may grow while it is read: never read more than the bound.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maxPictureFileBytes)
                fail(path, tooLarge(filled));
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

// What libpng says, kept here instead of on the terminal.
struct Decoding
{
    const QByteArray* png = nullptr;
    qsizetype at = 0;
    char complaint[200] = {};
    bool endOfFile = false;
    QImage image;
    std::vector<png_bytep> rows;
};

void onError(png_structp png, png_const_charp message)
{
    auto* decoding = static_cast<Decoding*>(png_get_error_ptr(png));
    std::snprintf(decoding->complaint, sizeof decoding->complaint, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp)
{
    // Warnings concern ancillary data that libpng has already set aside; the
    // picture itself is sound.
}

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* decoding = static_cast<Decoding*>(png_get_io_ptr(png));
    if (qsizetype(length) > decoding->png->size() - decoding->at) {
        decoding->endOfFile = true;
        png_error(png, "end of file");
    }
    std::memcpy(out, decoding->png->constData() + decoding->at, length);
    decoding->at += qsizetype(length);
}

void copyTexts(png_structp png, png_infop info, QImage& image)
{
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        const bool utf8 = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE;
        const QString key = QString::fromLatin1(texts[i].key);
        image.setText(key, utf8 ? QString::fromUtf8(texts[i].text, qsizetype(texts[i].itxt_length))
                                : QString::fromLatin1(texts[i].text, qsizetype(texts[i].text_length)));
    }
}

// Decodes into decoding.image, as 32 bits a pixel in the native order of
// QImage::Format_RGB32 or Format_ARGB32. Every C++ object it touches lives in
// the caller's Decoding, so the jump back from libpng's error handler skips
// no destructor.
bool decode(png_structp png, png_infop info, Decoding& decoding)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &decoding, readFromMemory);
    png_set_user_limits(png, maxPictureSide, maxPictureSide);
    png_set_chunk_malloc_max(png, maxPictureFileBytes);
    png_read_info(png, info);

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
    decoding.image = QImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (decoding.image.isNull() || png_get_rowbytes(png, info) != size_t(decoding.image.bytesPerLine()))
        png_error(png, "unexpected row size");
    decoding.rows.resize(size_t(height));
    for (int y = 0; y < height; ++y)
        decoding.rows[size_t(y)] = decoding.image.scanLine(y);
    png_read_image(png, decoding.rows.data());
    png_read_end(png, info);
    copyTexts(png, info, decoding.image);
    return true;
}

QString damagedReason(const Decoding& decoding)
{
    if (decoding.endOfFile)
        return QStringLiteral("The file is damaged: it ends before the picture is complete.");
    // libpng names the chunk first when a chunk is at fault: "IDAT: CRC error".
    const QString complaint = QString::fromLatin1(decoding.complaint);
    const qsizetype colon = complaint.indexOf(QLatin1String(": "));
    if (colon == 4)
        return QStringLiteral("The file is damaged: its %1 chunk cannot be decoded (%2).")
            .arg(complaint.left(4), complaint.mid(6));
    return QStringLiteral("The file is damaged: its picture cannot be decoded (%1).").arg(complaint);
}

} // namespace

QImage loadPictureFile(const QString& path)
{
    if (!hasPictureExtension(path.toStdString()))
        fail(path, QString::fromUtf8(unknownExtensionReason));

    const QByteArray png = readRegularFile(path);
    PngFacts facts;
    const std::string refused =
        checkPngBytes(reinterpret_cast<const unsigned char*>(png.constData()), std::size_t(png.size()), facts);
    if (!refused.empty())
        fail(path, QString::fromStdString(refused));

    Decoding decoding;
    decoding.png = &png;
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoding, onError, onWarning);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    if (!info) {
        png_destroy_read_struct(&reader, nullptr, nullptr);
        fail(path, QStringLiteral("There is not enough memory to read it."));
    }
    const bool decoded = decode(reader, info, decoding);
    png_destroy_read_struct(&reader, &info, nullptr);
    if (!decoded)
        fail(path, damagedReason(decoding));
    return decoding.image;
}
