// files/ holds committed copies of the rendered pictures. They must show what
// the sources render to: the same size, the same colour at every pixel and
// the same texts (the Description a screen reader reads). The PNG bytes may
// differ, since another zlib or libpng packs the same pixels differently.
//
//   compare_pictures <committed dir> <rendered dir> <name>...     (name without .png)

#include <QDir>
#include <QImage>

#include <cstdio>

namespace {

// Empty when both show the same; otherwise the first difference.
QString difference(const QImage& committed, const QImage& rendered)
{
    if (committed.isNull() || rendered.isNull())
        return committed.isNull() ? QStringLiteral("the committed copy is missing or unreadable")
                                  : QStringLiteral("the rendered picture is missing or unreadable");
    if (committed.size() != rendered.size())
        return QStringLiteral("%1 × %2 pixels, rendered %3 × %4")
            .arg(committed.width()).arg(committed.height()).arg(rendered.width()).arg(rendered.height());
    const QImage a = committed.convertToFormat(QImage::Format_ARGB32);
    const QImage b = rendered.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2 is #%3, rendered #%4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16, QLatin1Char('0')).arg(b.pixel(x, y), 8, 16, QLatin1Char('0'));
        }
    }
    QStringList keys = committed.textKeys() + rendered.textKeys();
    keys.removeDuplicates();
    for (const QString& key : keys) {
        if (committed.text(key) != rendered.text(key))
            return QStringLiteral("text %1 is \"%2\", rendered \"%3\"").arg(key, committed.text(key), rendered.text(key));
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: compare_pictures <committed dir> <rendered dir> <name>...\n");
        return 2;
    }
    const QDir committed(QString::fromLocal8Bit(argv[1]));
    const QDir rendered(QString::fromLocal8Bit(argv[2]));
    int differing = 0;
    for (int i = 3; i < argc; ++i) {
        const QString file = QString::fromLocal8Bit(argv[i]) + QStringLiteral(".png");
        const QString fault = difference(QImage(committed.filePath(file)), QImage(rendered.filePath(file)));
        if (!fault.isEmpty()) {
            ++differing;
            std::printf("%s: %s\n", qPrintable(file), qPrintable(fault));
        }
    }
    if (differing) {
        std::printf("files/ differs from the rendered art; run \"cmake --build <build dir> --target refresh-files\" "
                    "after changing a picture\n");
        return 1;
    }
    std::printf("%d pictures match the rendered art\n", argc - 3);
    return 0;
}
