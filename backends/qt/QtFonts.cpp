#include "backends/qt/QtPlatform.h"

#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace {

// BIZ UDPGothic cut down to the game's characters at build time; as a
// modified version of the font it goes by a name of its own.
const QString embeddedFamily = QStringLiteral("Wenderlow Gothic");

void loadEmbeddedFont(const QString& path)
{
    // The fonts are stored uncompressed, so Qt and FreeType read them where
    // they lie in the program instead of keeping copies of several megabytes.
    // Those bytes are part of the program's image and live as long as the
    // process, longer than the font database that keeps pointing at them.
    const QResource resource(path);
    const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
        ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size())
        : resource.uncompressedData();
    // Every Japanese glyph depends on it: a build that lost it must not play.
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(embeddedFamily))
        qFatal("the embedded font %s could not be registered as %s", qPrintable(path), qPrintable(embeddedFamily));
}

} // namespace

// Tahoma where it exists; every glyph it lacks comes from the embedded
// Japanese font, and what that lacks from the system's fonts.
QFont qtFont(const Font& design)
{
    // Asked for a family it does not have, Qt first has fontconfig sort every
    // font as a stand-in for it, about a fifth of the start-up's work; so
    // Tahoma is named only where it is installed.
    static const QStringList families = [] {
        loadEmbeddedFont(QStringLiteral(":/fonts/WenderlowGothic-Regular.ttf"));
        loadEmbeddedFont(QStringLiteral(":/fonts/WenderlowGothic-Bold.ttf"));
        const QString tahoma = QStringLiteral("Tahoma");
        return QFontDatabase::families().contains(tahoma) ? QStringList{tahoma, embeddedFamily}
                                                          : QStringList{embeddedFamily};
    }();

    QFont font;
    font.setFamilies(families);
    font.setPixelSize(design.pixelHeight);
    font.setBold(design.bold);
    return font;
}
