#include "backends/qt/QtPlatform.h"

#include "core/Application.h"
#include "core/pictures/Picture.h"
#include "core/pictures/PictureLoad.h"
#include "backends/qt/PictureFile.h"

#include <QFile>
#include <QResource>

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

const PictureFiles& platformPictureFiles()
{
    return posixPictureFiles();
}

const PictureDecoder& platformPictureDecoder()
{
    return libpngPictureDecoder();
}

Picture loadPicture(const char* path)
{
    return loadPicture(path, platformPictureFiles(), platformPictureDecoder());
}

// Decoded as a picture file is, into the form the raster painter draws
// straight from memory: an 8-bit palette picture, as the embedded ones are,
// drawn as it is made the start screen's repaint about four times as slow
// (README.md).
Picture embeddedPicture(const char* name)
{
    const QResource resource(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
    const QByteArray png = resource.uncompressedData();
    try {
        return decodePicture(png.toStdString(), name, platformPictureDecoder());
    } catch (const PictureError& error) {
        qFatal("The program is damaged: its picture %s cannot be shown. %s", name, error.reason().c_str());
    }
}
