#include "platform/qt/QtPlatform.h"

#include "platform/Picture.h"
#include "platform/qt/PictureFile.h"

#include <cstring>

QImage toQImage(const Picture& picture)
{
    if (picture.isNull())
        return {};
    return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                  picture.width * 4, picture.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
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
    const QImage converted =
        image.convertToFormat(picture.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    picture.width = converted.width();
    picture.height = converted.height();
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.pixels.data() + std::size_t(y) * std::size_t(picture.width), converted.constScanLine(y),
                    std::size_t(picture.width) * 4);
    picture.description = image.text(QStringLiteral("Description")).toStdString();
    return picture;
}

Picture embeddedPicture(const char* name)
{
    return toPicture(QImage(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name))));
}

Picture loadPicture(const char* path)
{
    return toPicture(loadPictureFile(QString::fromUtf8(path)));
}
