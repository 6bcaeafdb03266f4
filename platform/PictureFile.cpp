#include "platform/PictureFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QtEndian>

namespace {

// Room for the largest picture we accept, decoded at 32 bits a pixel.
constexpr int allocationLimitMB = maxPictureSide / 1024 * maxPictureSide / 1024 * 4;

[[noreturn]] void fail(const QString& absolutePath, const QString& reason)
{
    throw PictureError(QStringLiteral("Cannot open file \"%1\". %2").arg(absolutePath, reason));
}

// The type of the first chunk whose stated length runs past the end of the
// file, or an empty string. libpng reserves and zeroes a buffer as large as a
// chunk says it is before it finds the file too short: two gigabytes for a
// few dozen bytes. The walk reads only the chunk headers.
QByteArray overlongChunk(QFile& file)
{
    constexpr qint64 signatureBytes = 8, headerBytes = 8, crcBytes = 4;
    const qint64 size = file.size();
    QByteArray found;
    for (qint64 at = signatureBytes; at + headerBytes <= size;) {
        if (!file.seek(at))
            break;
        const QByteArray header = file.read(headerBytes);
        if (header.size() < headerBytes)
            break;
        const qint64 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        if (length > size - at - headerBytes - crcBytes) {
            found = type;
            break;
        }
        if (type == "IEND")
            break;
        at += headerBytes + length + crcBytes;
    }
    file.seek(0);
    return found;
}

QString decoderReason(const QImageReader& reader)
{
    // libpng's own complaint goes to the terminal; Qt only knows that it failed.
    return reader.error() == QImageReader::UnknownError ? QStringLiteral("the picture data are damaged")
                                                        : reader.errorString();
}

void keepDecoderWarningsQuiet()
{
    // libpng's warnings about damaged files reach the player's terminal through
    // this category; a broken picture is already reported in the error box.
    static const bool once = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.warning=false"));
        return true;
    }();
    (void)once;
}

} // namespace

PictureError::PictureError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QImage loadPictureFile(const QString& path)
{
    const QString absolutePath = QDir::cleanPath(QDir::current().absoluteFilePath(path));

    if (QFileInfo(absolutePath).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) != 0)
        fail(absolutePath, QStringLiteral("Unknown picture file extension"));

    // Opening the file ourselves keeps the system's own reason, and stops the
    // reader from trying other names when this one is missing.
    QFile file(absolutePath);
    if (!file.open(QIODevice::ReadOnly))
        fail(absolutePath, file.errorString());

    keepDecoderWarningsQuiet();
    QImageReader::setAllocationLimit(allocationLimitMB);
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);

    // The signature check reads no further than the first bytes; libpng itself
    // would print its complaint about a non-PNG file to the terminal.
    if (!reader.canRead())
        fail(absolutePath, QStringLiteral("Not a readable PNG picture: the file holds no PNG data"));

    const QByteArray chunk = overlongChunk(file);
    if (!chunk.isEmpty())
        fail(absolutePath, QStringLiteral("Not a readable PNG picture: its %1 chunk runs past the end of the file")
                               .arg(QString::fromLatin1(chunk.toPercentEncoding())));

    const QSize size = reader.size();
    if (!size.isValid())
        fail(absolutePath, QStringLiteral("Not a readable PNG picture: %1").arg(decoderReason(reader)));
    if (size.width() > maxPictureSide || size.height() > maxPictureSide)
        fail(absolutePath, QStringLiteral("The picture is %1 × %2 pixels, larger than %3 × %3")
                               .arg(size.width()).arg(size.height()).arg(maxPictureSide));

    QImage image = reader.read();
    if (image.isNull())
        fail(absolutePath, QStringLiteral("Not a readable PNG picture: %1").arg(decoderReason(reader)));
    return image;
}
