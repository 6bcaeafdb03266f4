// Picture files are outside input: every bad one gives a clear error, and
// nothing the player has is lost.
#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/PictureFile.h"
#include "platform/PushButton.h"
#include "support/ErrorBoxWatcher.h"
#include "support/GameFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <QTemporaryFile>

#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray body = QByteArray(type, 4) + data;
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(data.size(), out.data());
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + crc;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray goodPng()
{
    QImage image(560, 380, QImage::Format_RGB32);
    image.fill(Qt::white);
    return encoded(image, "PNG");
}

// A PNG whose header claims a picture of width × height pixels.
QByteArray claimedSizePng(quint32 width, quint32 height, char depth = 8)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = depth;
    header[9] = 2;  // truecolour
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
           + chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

// The first IDAT chunk with one byte of its data flipped; with fixCrc the
// checksum is made to match, so only the compressed data are wrong.
QByteArray damagedIdat(bool fixCrc)
{
    QByteArray png = goodPng();
    const int type = png.indexOf("IDAT");
    png[type + 4 + 10] = static_cast<char>(png[type + 4 + 10] ^ 0x55);
    if (fixCrc) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + type - 4);
        qToBigEndian<quint32>(crc32(png.mid(type, 4 + int(length))), png.data() + type + 4 + length);
    }
    return png;
}

// A good picture whose second chunk, right after the header, has a type that
// is not four letters.
QByteArray damagedChunkType()
{
    QByteArray png = goodPng();
    png.replace(8 + 25 + 4, 4, QByteArray("\x1A\xA6\x81-", 4));
    return png;
}

// A good picture with an sRGB chunk whose rendering intent (0 to 3) is 9.
QByteArray invalidSrgbIntent()
{
    const QByteArray png = goodPng();
    return png.left(8 + 25) + chunk("sRGB", QByteArray(1, '\x09')) + png.mid(8 + 25);
}

enum class Fault {
    Missing, NoFolder, Directory, Unreadable, Empty, Truncated, BadCrc, BadData, Jpeg, Text, Huge, TooMuchMemory,
    LongChunk, ChunkType, Fifo, Socket, DeviceLink, Sparse, OverBound, FolderRemoved
};

// A small good picture followed by a text chunk that claims 2 GB; libpng would
// reserve all of it before finding the file too short.
QByteArray overlongChunkPng()
{
    QImage image(1, 1, QImage::Format_Grayscale8);
    image.fill(0);
    QByteArray png = encoded(image, "PNG");
    const int end = png.indexOf("IEND") - 4;
    QByteArray claim(4, '\0');
    qToBigEndian<quint32>(0x7FFFFFF0u, claim.data());
    return png.left(8 + 25) + claim + "tEXtComment\0abc" + png.mid(end);
}

void makeFault(PlayFolder& folder, const QString& file, Fault fault)
{
    const QString path = folder.file(file);
    QFile::remove(path);
    const auto write = [&](const QByteArray& bytes) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    switch (fault) {
    case Fault::Missing: break;
    case Fault::NoFolder: QVERIFY(QDir(folder.file("files")).removeRecursively()); break;
    case Fault::Directory: QVERIFY(QDir().mkpath(path)); break;
    case Fault::Unreadable:
        write(goodPng());
        QFile::setPermissions(path, {});
        break;
    case Fault::Empty: write({}); break;
    case Fault::Truncated: write(goodPng().left(goodPng().size() / 2)); break;
    case Fault::BadCrc: write(damagedIdat(false)); break;
    case Fault::BadData: write(damagedIdat(true)); break;
    case Fault::Jpeg: {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QByteArray jpeg = encoded(image, "JPEG");
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        write(jpeg);
        break;
    }
    case Fault::Text: write("これは絵ではありません\n"); break;
    case Fault::Huge: write(claimedSizePng(60000, 60000)); break;
    case Fault::TooMuchMemory: write(claimedSizePng(5800, 5800, 16)); break;
    case Fault::LongChunk: write(overlongChunkPng()); break;
    case Fault::ChunkType: write(damagedChunkType()); break;
    case Fault::Fifo: QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
    case Fault::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(name.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        break;
    }
    case Fault::DeviceLink: QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path)); break;
    case Fault::Sparse: {
        // A real PNG start, then a gigabyte of nothing that takes no disk.
        write(claimedSizePng(560, 380));
        QVERIFY(QFile::resize(path, qint64(1) << 30));
        break;
    }
    case Fault::OverBound: {
        QByteArray png = goodPng();
        png.append(QByteArray(qsizetype(maxPictureFileBytes) + 1 - png.size(), '\0'));
        write(png);
        break;
    }
    case Fault::FolderRemoved: QVERIFY(QDir(folder.path()).removeRecursively()); break;
    }
}

void repair(PlayFolder& folder, const QString& file)
{
    if (!QFileInfo::exists(folder.path())) {
        // The old working folder is gone for good; play on in a new one of
        // the same name.
        QVERIFY(QDir().mkpath(folder.path()));
        QVERIFY(QDir::setCurrent(folder.path()));
    }
    QDir(folder.file(file)).removeRecursively();
    QFile::setPermissions(folder.file(file), QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(folder.file(file));
    folder.copyFiles();
}

// Everything written to the process's standard error while it lives, where
// libpng would write its complaints.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
        : m_saved(::dup(STDERR_FILENO))
    {
        m_file.open();
        std::fflush(stderr);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved;
};

// As root every file is readable: press as an ordinary user instead.
struct AsOrdinaryUser
{
    explicit AsOrdinaryUser(bool on, const PlayFolder& folder)
        : active(on && geteuid() == 0)
    {
        if (!active)
            return;
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(folder.file("files"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::ExeOther);
        if (seteuid(65534) != 0)
            active = false;
    }
    ~AsOrdinaryUser()
    {
        if (active && seteuid(0) != 0)
            qFatal("could not return to root");
    }
    bool active;
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class BadPictureFilesFailSafely : public QObject
{
    Q_OBJECT

private slots:
    void failedLoadChangesNothing_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("atStory");
        QTest::addColumn<QString>("reason");
        // The reason that follows the path, whole.
        const struct {
            const char* name;
            Fault fault;
            const char* reason;
        } faults[] = {
            {"missing file", Fault::Missing, "No such file or directory."},
            {"no files folder", Fault::NoFolder, "No such file or directory."},
            {"a directory", Fault::Directory, "It is a folder, not a picture file."},
            {"unreadable", Fault::Unreadable, "Permission denied."},
            {"empty", Fault::Empty, "It is not a PNG picture: the file does not begin with the PNG signature."},
            {"truncated", Fault::Truncated, "The file is damaged: its IDAT chunk runs past the end of the file."},
            {"bad IDAT CRC", Fault::BadCrc, "The file is damaged: its IDAT chunk does not match its checksum (CRC)."},
            {"bad IDAT data, good CRC", Fault::BadData,
             "The file is damaged: its IDAT chunk cannot be decoded (invalid code lengths set)."},
            {"JPEG named .png", Fault::Jpeg, "It is not a PNG picture: the file does not begin with the PNG signature."},
            {"text named .png", Fault::Text, "It is not a PNG picture: the file does not begin with the PNG signature."},
            {"60000 x 60000 header", Fault::Huge, "The picture is 60000 × 60000 pixels, larger than 8192 × 8192."},
            {"5800 x 5800 at 16 bits", Fault::TooMuchMemory,
             "The picture is 5800 × 5800 pixels and needs 128.3 MiB to decode, more than the 128 MiB allowed."},
            {"chunk claiming 2 GB", Fault::LongChunk, "The file is damaged: its tEXt chunk runs past the end of the file."},
            {"damaged chunk type", Fault::ChunkType,
             "The file is damaged: the chunk at byte 33 has the type 1A A6 81 2D (hexadecimal), which is not four letters."},
            {"FIFO", Fault::Fifo, "It is a named pipe (FIFO), not a picture file."},
            {"socket", Fault::Socket, "It is a socket, not a picture file."},
            {"symlink to /dev/zero", Fault::DeviceLink, "It is a character device, not a picture file."},
            {"sparse 1 GiB file", Fault::Sparse,
             "The file holds 1073741824 bytes, more than the 33554432 bytes (32 MiB) a picture file may have."},
            {"one byte over the bound", Fault::OverBound,
             "The file holds 33554433 bytes, more than the 33554432 bytes (32 MiB) a picture file may have."},
            {"working folder removed", Fault::FolderRemoved,
             "No such file or directory. The working folder no longer exists."},
        };
        for (const auto& row : faults) {
            QTest::addRow("story step, %s", row.name) << row.fault << true << QString::fromUtf8(row.reason);
            QTest::addRow("activity, %s", row.name) << row.fault << false << QString::fromUtf8(row.reason);
        }
    }

    void failedLoadChangesNothing()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, atStory);
        QFETCH(QString, reason);

        StartedGame game;
        TForm1& form = *game.form;
        // Story step 22 loads files/poko4.png; the activity draws poko2.
        const QString file = atStory ? QStringLiteral("files/poko4.png") : QStringLiteral("files/poko2.png");
        if (atStory)
            form.sinkou = 22;
        else
            form.Koudoustart();
        makeFault(game.folder, file, fault);
        const QStringList before = game.snapshot();
        const QImage picture = form.Image1->picture();

        ErrorBoxWatcher watcher;
        QByteArray terminal;
        {
            AsOrdinaryUser user(fault == Fault::Unreadable, game.folder);
            if (fault == Fault::Unreadable && !user.active)
                QSKIP("needs an ordinary user to make a file unreadable");
            StandardErrorCapture standardError;
            game.random->script({1, 2});
            game.click(atStory ? form.Com1 : form.Com2);
            terminal = standardError.text();
        }

        QCOMPARE(watcher.seen(), 1);
        // Modal over the whole program: the real-window test clicks behind it.
        QVERIFY(watcher.wasApplicationModal());
        // Without a working game.folder there is no full path to name, only the
        // one the game asked for.
        const QString shownPath = fault == Fault::FolderRemoved ? file : QDir::cleanPath(game.folder.file(file));
        QCOMPARE(watcher.text(), QStringLiteral("Cannot open file \"%1\". %2").arg(shownPath, reason));
        QCOMPARE(terminal, QByteArray());
        QCOMPARE(form.Image1->picture(), picture);

        QStringList expected = before;
        if (atStory) // the message moves before the picture is loaded
            expected.replaceInStrings(QStringLiteral("@32,288"), QStringLiteral("@32,312"));
        QCOMPARE(game.snapshot(), expected);

        // With the good file back the same press plays as usual.
        repair(game.folder, file);
        game.random->script({1, 2});
        game.click(atStory ? form.Com1 : form.Com2);
        QCOMPARE(watcher.seen(), 1);
        const QImage good(game.folder.file(file));
        QCOMPARE(form.Image1->picture().convertToFormat(QImage::Format_RGB32), good.convertToFormat(QImage::Format_RGB32));
        if (atStory) {
            QCOMPARE(form.sinkou, 23);
            QCOMPARE(form.st1, 1);
            QCOMPARE(form.oshimaisinkou, 1);
        } else {
            QCOMPARE(form.scene, 3);
            QCOMPARE(form.st2, 30 + 18);
            QCOMPARE(form.st3, 30 + 80);
        }
    }

    void damagedAncillaryDataStillLoadsQuietly_data()
    {
        QTest::addColumn<QByteArray>("png");
        QByteArray badTextCrc = goodPng();
        const QByteArray text = chunk("tEXt", QByteArray("Comment\0x", 9));
        badTextCrc.insert(8 + 25, text.left(text.size() - 1) + char(text.back() ^ 1));
        QTest::newRow("invalid sRGB intent") << invalidSrgbIntent();
        QTest::newRow("text chunk with a bad CRC") << badTextCrc;
        QTest::newRow("bytes after IEND") << goodPng() + QByteArray("trailing bytes");
    }

    void damagedAncillaryDataStillLoadsQuietly()
    {
        // libpng sets such data aside; the picture itself is sound, and the
        // terminal hears nothing of it.
        QFETCH(QByteArray, png);
        PlayFolder folder;
        QFile out(folder.file("a.png"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(png);
        out.close();
        StandardErrorCapture standardError;
        const QImage image = loadPictureFile("a.png");
        QCOMPARE(standardError.text(), QByteArray());
        QCOMPARE(image.size(), QSize(560, 380));
        QCOMPARE(image.pixel(100, 100), qRgb(255, 255, 255));
    }

    void fileAtTheBoundStillLoads()
    {
        PlayFolder folder;
        QByteArray png = goodPng();
        png.append(QByteArray(qsizetype(maxPictureFileBytes) - png.size(), '\0'));
        QFile out(folder.file("a.png"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(png);
        out.close();
        QCOMPARE(QFileInfo(folder.file("a.png")).size(), qint64(32 * 1024 * 1024));
        QCOMPARE(loadPictureFile("a.png").size(), QSize(560, 380));
    }

    void extensionChoosesTheReader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::newRow(".png") << "a.png" << true;
        QTest::newRow(".PNG") << "b.PNG" << true;
        QTest::newRow(".Png") << "c.Png" << true;
        QTest::newRow(".jpg") << "d.jpg" << false;
        QTest::newRow(".bmp") << "e.bmp" << false;
        QTest::newRow("no extension") << "f" << false;
        QTest::newRow(".png.txt") << "g.png.txt" << false;
    }

    void extensionChoosesTheReader()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        PlayFolder folder;
        QFile out(folder.file(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(goodPng());
        out.close();
        try {
            const QImage image = loadPictureFile(name);
            QVERIFY(loads);
            QCOMPARE(image.size(), QSize(560, 380));
        } catch (const PictureError& error) {
            QVERIFY2(!loads, error.what());
            QVERIFY(QString::fromUtf8(error.what()).contains(QDir::cleanPath(folder.file(name))));
            QVERIFY(QString::fromUtf8(error.what()).endsWith("Unknown picture file extension."));
        }
    }

    void missingFileIsNotReplacedByASimilarName()
    {
        PlayFolder folder(false);
        QDir().mkpath(folder.file("files"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(folder.file("files/poko1.png.jpg"), "JPEG"));
        QVERIFY_THROWS_EXCEPTION(PictureError, loadPictureFile("files/poko1.png"));
    }

    void largestAllowedPictureStillLoads()
    {
        PlayFolder folder;
        QImage image(maxPictureSide, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(folder.file("wide.png")));
        QCOMPARE(loadPictureFile("wide.png").size(), QSize(maxPictureSide, 4));
        QFile out(folder.file("wider.png"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(claimedSizePng(maxPictureSide + 1, 4));
        out.close();
        QVERIFY_THROWS_EXCEPTION(PictureError, loadPictureFile("wider.png"));
    }

    void startedWithoutFilesTheStoryStopsAtTheFirstActivity()
    {
        PlayFolder folder(false);
        Game game;
        TForm1& form = *game.form;
        ErrorBoxWatcher watcher;
        game.clickTitle();
        game.playStoryTo(5);
        QCOMPARE(watcher.seen(), 0);
        QCOMPARE(form.scene, 2);
        for (PushButton* button : game.visibleButtons())
            game.click(button);
        QCOMPARE(watcher.seen(), 3);
        QVERIFY(watcher.text().contains(QDir::cleanPath(folder.file("files"))));
        QCOMPARE(form.scene, 2);
        QCOMPARE(game.visibleButtons().size(), 3);
        QCOMPARE(form.week, 1);
    }
};

QTEST_MAIN(BadPictureFilesFailSafely)
#include "bad_picture_files_fail_safely.moc"
