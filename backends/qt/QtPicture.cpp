#include "backends/qt/QtPlatform.h"

#include "core/pictures/Picture.h"
#include "backends/qt/PictureFile.h"

#include <QImageReader>

#include <cstring>

QImage toQImage(SharedPicture picture)
{
    if (!picture || picture->isNull())
        return {};
    // Qt reads an image's pixels whenever it likes (a window icon only when
    // the window is created), so the image holds the picture itself and lets
    // it go with its last copy.
    auto* owner = new SharedPicture(std::move(picture));
    const Picture& held = **owner;
    return QImage(reinterpret_cast<const uchar*>(held.pixels.data()), held.width, held.height, held.width * 4,
                  held.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied,
                  [](void* info) { delete static_cast<SharedPicture*>(info); }, owner);
}

Picture toPicture(const QImage& image)
{
    Picture picture;
    if (image.isNull())
        return picture;
    // Converted once here into the form the raster painter draws straight
    // from memory: an 8-bit palette picture, as the embedded ones are, made
    // the start screen's repaint about four times as slow (README.md).
    picture.opaque = !image.hasAlphaChannel();
    const QImage::Format target = picture.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    if (image.format() == QImage::Format_Indexed8) {
        // A palette picture goes straight into the picture's own pixels, each
        // looked up in its palette as Qt converts it: Qt's converted copy
        // would cost a second picture's worth of fresh memory, whose pages
        // the system hands out one fault at a time, before the first frame.
        QImage entries(256, 1, QImage::Format_Indexed8);
        entries.setColorTable(image.colorTable());
        for (int i = 0; i < 256; ++i)
            entries.scanLine(0)[i] = uchar(i);
        const QImage palette = entries.convertToFormat(target);
        const auto* colour = reinterpret_cast<const std::uint32_t*>(palette.constScanLine(0));
        for (int y = 0; y < picture.height; ++y) {
            const uchar* index = image.constScanLine(y);
            std::uint32_t* row = picture.pixels.data() + std::size_t(y) * std::size_t(picture.width);
            for (int x = 0; x < picture.width; ++x)
                row[x] = colour[index[x]];
        }
    } else {
        const QImage converted = image.convertToFormat(target);
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(picture.pixels.data() + std::size_t(y) * std::size_t(picture.width),
                        converted.constScanLine(y), std::size_t(picture.width) * 4);
    }
    picture.description = image.text(QStringLiteral("Description")).toStdString();
    return picture;
}

Picture embeddedPicture(const char* name)
{
    // Qt's own PNG reader, named: left to guess the format, Qt would first
    // load every image format plugin installed (SVG, JPEG, GIF, ICO and what
    // they need) to ask each whether it knows the picture, all before the
    // first frame.
    QImageReader reader(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)), "png");
    reader.setAutoDetectImageFormat(false);
    return toPicture(reader.read());
}

Picture loadPicture(const char* path)
{
    return toPicture(loadPictureFile(QString::fromUtf8(path)));
}
