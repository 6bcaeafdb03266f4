// artrender: turns one picture source (SVG) into the PNG the game ships.
//
//   artrender <in.svg> <out.png> <width> <height> [--palette]
//
// Picture sources pull the heroine's shared parts in with
// <use href="parts.svg#id"/>.  QSvgRenderer cannot follow references into
// other files, so before rendering we copy every referenced element (and
// whatever it references in turn: nested <use>, url(#gradient)) into the
// picture's own <defs> and point the href at the local copy.
//
// The SVG <title> becomes the PNG text chunk "Description", which the game
// reads back as the picture's accessible description.

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

[[noreturn]] void die(const QString &msg)
{
    std::fprintf(stderr, "artrender: %s\n", qPrintable(msg));
    std::exit(1);
}

QDomDocument loadXml(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(path));
    QDomDocument doc;
    const auto res = doc.setContent(&f);
    if (!res)
        die(QStringLiteral("%1: %2").arg(path, "not well-formed XML"));
    return doc;
}

void collectIds(const QDomElement &e, QHash<QString, QDomElement> &out)
{
    if (e.hasAttribute("id"))
        out.insert(e.attribute("id"), e);
    for (auto c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        collectIds(c, out);
}

QString hrefOf(const QDomElement &e)
{
    return e.hasAttribute("xlink:href") ? e.attribute("xlink:href") : e.attribute("href");
}

void setHref(QDomElement &e, const QString &v)
{
    e.removeAttribute("href");
    e.setAttribute("xlink:href", v);
}

// Every "#id" this subtree points at, via href or url(#id) in any attribute.
void localRefs(const QDomElement &e, QStringList &out)
{
    static const QRegularExpression urlRe(QStringLiteral("url\\(\\s*#([^)\\s]+)\\s*\\)"));
    const auto attrs = e.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const auto a = attrs.item(i).toAttr();
        const QString v = a.value();
        if ((a.name() == "href" || a.name() == "xlink:href") && v.startsWith('#'))
            out << v.mid(1);
        for (auto it = urlRe.globalMatch(v); it.hasNext();)
            out << it.next().captured(1);
    }
    for (auto c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        localRefs(c, out);
}

void findExternalUses(const QDomElement &e, std::vector<QDomElement> &out)
{
    const QString h = hrefOf(e);
    if (!h.isEmpty() && !h.startsWith('#') && h.contains('#'))
        out.push_back(e);
    for (auto c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        findExternalUses(c, out);
}

// Copies referenced parts into the picture.  Parts files are loaded once each.
QByteArray inlineParts(const QString &inPath, QString *description)
{
    QDomDocument doc = loadXml(inPath);
    QDomElement root = doc.documentElement();
    if (!root.hasAttribute("xmlns:xlink"))
        root.setAttribute("xmlns:xlink", "http://www.w3.org/1999/xlink");

    // Fonts would need a GUI application and differ between machines; the
    // title's letters are drawn as strokes instead.
    if (!doc.elementsByTagName("text").isEmpty())
        die(QStringLiteral("%1: <text> is not supported, draw the letters as paths").arg(inPath));

    const QDomElement title = root.firstChildElement("title");
    if (description)
        *description = title.text().simplified();

    QDomElement defs = root.firstChildElement("defs");
    if (defs.isNull()) {
        defs = doc.createElement("defs");
        root.insertBefore(defs, title.isNull() ? root.firstChild() : title.nextSibling());
    }

    QHash<QString, QDomElement> present;
    collectIds(root, present);

    // The picture's own url(#...) / href="#..." references are fine as they are.
    std::vector<QDomElement> uses;
    findExternalUses(root, uses);

    const QString dir = QFileInfo(inPath).absolutePath();
    QMap<QString, QHash<QString, QDomElement>> partFiles; // kept alive with their docs
    QMap<QString, QDomDocument> partDocs;

    for (QDomElement &use : uses) {
        const QString h = hrefOf(use);
        const QString file = h.section('#', 0, 0);
        const QString id = h.section('#', 1);
        if (!partDocs.contains(file)) {
            partDocs.insert(file, loadXml(dir + '/' + file));
            collectIds(partDocs[file].documentElement(), partFiles[file]);
        }
        const auto &ids = partFiles[file];

        QStringList todo{id};
        while (!todo.isEmpty()) {
            const QString want = todo.takeFirst();
            if (present.contains(want))
                continue;
            const auto it = ids.find(want);
            if (it == ids.end())
                die(QStringLiteral("%1: no element #%2 in %3").arg(inPath, want, file));
            QDomElement copy = doc.importNode(*it, true).toElement();
            defs.appendChild(copy);
            collectIds(copy, present);
            localRefs(*it, todo);
        }
        setHref(use, '#' + id);
    }

    // Qt's renderer reads xlink:href; normalise the local ones too.
    std::vector<QDomElement> all{root};
    while (!all.empty()) {
        QDomElement e = all.back();
        all.pop_back();
        if (e.hasAttribute("href") && !e.hasAttribute("xlink:href"))
            setHref(e, e.attribute("href"));
        for (auto c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            all.push_back(c);
    }
    return doc.toByteArray(1);
}

// ---- palette -------------------------------------------------------------
// Median cut over the picture's own colours, weighted by pixel count.  The
// box with the largest squared error is split next, so flat areas (skin,
// background) keep their exact colour and the palette goes to edges and
// gradients.  Everything is sorted first so the result never depends on hash
// order.

struct Entry { QRgb c; qint64 n; };

int channel(QRgb c, int axis)
{
    return axis == 0 ? qRed(c) : axis == 1 ? qGreen(c) : qBlue(c);
}

struct Box {
    std::vector<Entry> e;
    double sse = 0;
    int axis = 0;

    void measure()
    {
        double n = 0, s[3] = {0, 0, 0}, q[3] = {0, 0, 0};
        for (const auto &x : e)
            for (int a = 0; a < 3; ++a) {
                const double v = channel(x.c, a);
                s[a] += v * x.n;
                q[a] += v * v * x.n;
            }
        for (const auto &x : e) n += x.n;
        sse = 0;
        double best = -1;
        for (int a = 0; a < 3; ++a) {
            const double var = q[a] - s[a] * s[a] / n;
            sse += var;
            if (var > best) { best = var; axis = a; }
        }
        if (e.size() < 2)
            sse = 0;
    }

    QRgb representative() const
    {
        // A colour covering most of the box is kept verbatim.
        qint64 total = 0;
        const Entry *top = &e.front();
        double s[3] = {0, 0, 0};
        for (const auto &x : e) {
            total += x.n;
            if (x.n > top->n) top = &x;
            for (int a = 0; a < 3; ++a) s[a] += double(channel(x.c, a)) * x.n;
        }
        if (top->n * 2 > total)
            return top->c;
        return qRgb(qRound(s[0] / total), qRound(s[1] / total), qRound(s[2] / total));
    }
};

QImage toPalette(const QImage &src)
{
    QHash<QRgb, qint64> hist;
    for (int y = 0; y < src.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x)
            ++hist[line[x] | 0xff000000u];
    }
    Box first;
    for (auto it = hist.cbegin(); it != hist.cend(); ++it)
        first.e.push_back({it.key(), it.value()});
    std::sort(first.e.begin(), first.e.end(), [](const Entry &a, const Entry &b) { return a.c < b.c; });
    first.measure();

    std::vector<Box> boxes{first};
    while (boxes.size() < 256) {
        auto worst = std::max_element(boxes.begin(), boxes.end(),
                                      [](const Box &a, const Box &b) { return a.sse < b.sse; });
        if (worst->sse <= 0)
            break;
        Box &b = *worst;
        const int axis = b.axis;
        std::stable_sort(b.e.begin(), b.e.end(), [axis](const Entry &p, const Entry &q) {
            return channel(p.c, axis) < channel(q.c, axis);
        });
        qint64 total = 0;
        for (const auto &x : b.e) total += x.n;
        qint64 acc = 0;
        size_t cut = 1;
        for (size_t i = 0; i + 1 < b.e.size(); ++i) {
            acc += b.e[i].n;
            cut = i + 1;
            if (acc * 2 >= total)
                break;
        }
        Box hi;
        hi.e.assign(b.e.begin() + cut, b.e.end());
        b.e.resize(cut);
        b.measure();
        hi.measure();
        boxes.push_back(std::move(hi));
    }

    QList<QRgb> table;
    QHash<QRgb, int> index;
    for (const Box &b : boxes) {
        const QRgb rep = b.representative();
        int i = table.indexOf(rep);
        if (i < 0) { i = table.size(); table << rep; }
        for (const auto &x : b.e) index.insert(x.c, i);
    }

    QImage out(src.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    for (int y = 0; y < src.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        uchar *o = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x)
            o[x] = uchar(index.value(line[x] | 0xff000000u));
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // Rendering happens at build time, usually with no display around.  The
    // pictures hold only paths and gradients (no <text>), and painting those
    // into a QImage needs no GUI application or platform plugin at all.
    QCoreApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    const bool palette = args.removeAll("--palette") > 0;
    if (args.size() != 4)
        die("usage: artrender <in.svg> <out.png> <width> <height> [--palette]");
    bool okW = false, okH = false;
    const int w = args[2].toInt(&okW), h = args[3].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        die("bad size");

    QString description;
    const QByteArray svg = inlineParts(args[0], &description);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        die(QStringLiteral("%1: QSvgRenderer rejected it").arg(args[0]));

    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&p, QRectF(0, 0, w, h));
    }
    img = img.convertToFormat(QImage::Format_RGB32);
    if (palette)
        img = toPalette(img);

    // Fixed metadata so the same source always gives the same bytes.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    if (!description.isEmpty())
        img.setText("Description", description);
    if (!img.save(args[1], "PNG", 0))
        die(QStringLiteral("cannot write %1").arg(args[1]));
    return 0;
}
