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
QByteArray claimedSizePng(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 2;  // truecolour
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
           + chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

// The first IDAT chunk with one byte of its data flipped, CRC left as it was.
QByteArray badIdatCrc()
{
    QByteArray png = goodPng();
    const int at = png.indexOf("IDAT");
    png[at + 4 + 10] = static_cast<char>(png[at + 4 + 10] ^ 0x55);
    return png;
}

enum class Fault { Missing, NoFolder, Directory, Unreadable, Empty, Truncated, BadCrc, Jpeg, Text, Huge, LongChunk };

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

void makeFault(const PlayFolder& folder, const QString& file, Fault fault)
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
    case Fault::BadCrc: write(badIdatCrc()); break;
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
    case Fault::LongChunk: write(overlongChunkPng()); break;
    }
}

void repair(const PlayFolder& folder, const QString& file)
{
    QDir(folder.file(file)).removeRecursively();
    QFile::setPermissions(folder.file(file), QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(folder.file(file));
    folder.copyFiles();
}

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
        const struct {
            const char* name;
            Fault fault;
            const char* reason;
        } faults[] = {
            {"missing file", Fault::Missing, "No such file or directory"},
            {"no files folder", Fault::NoFolder, "No such file or directory"},
            {"a directory", Fault::Directory, "directory"},
            {"unreadable", Fault::Unreadable, "Permission denied"},
            {"empty", Fault::Empty, "Not a readable PNG picture"},
            {"truncated", Fault::Truncated, "Not a readable PNG picture"},
            {"bad IDAT CRC", Fault::BadCrc, "Not a readable PNG picture"},
            {"JPEG named .png", Fault::Jpeg, "Not a readable PNG picture"},
            {"text named .png", Fault::Text, "Not a readable PNG picture"},
            {"60000 x 60000 header", Fault::Huge, "larger than 8192 × 8192"},
            {"chunk claiming 2 GB", Fault::LongChunk, "its tEXt chunk runs past the end of the file"},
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

        PlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        game.clickTitle();
        // Story step 22 loads files/poko4.png; the activity draws poko2.
        const QString file = atStory ? QStringLiteral("files/poko4.png") : QStringLiteral("files/poko2.png");
        if (atStory)
            form.sinkou = 22;
        else
            form.Koudoustart();
        makeFault(folder, file, fault);
        const QStringList before = game.snapshot();
        const QImage picture = form.Image1->picture();

        ErrorBoxWatcher watcher;
        {
            AsOrdinaryUser user(fault == Fault::Unreadable, folder);
            if (fault == Fault::Unreadable && !user.active)
                QSKIP("needs an ordinary user to make a file unreadable");
            game.random->script({1, 2});
            game.click(atStory ? form.Com1 : form.Com2);
        }

        QCOMPARE(watcher.seen(), 1);
        // Modal over the whole program: the real-window test clicks behind it.
        QVERIFY(watcher.wasApplicationModal());
        const QString fullPath = QDir::cleanPath(folder.file(file));
        QVERIFY2(watcher.text().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(fullPath)),
                 qPrintable(watcher.text()));
        QVERIFY2(watcher.text().contains(reason), qPrintable(watcher.text()));
        QCOMPARE(form.Image1->picture(), picture);

        QStringList expected = before;
        if (atStory) // the message moves before the picture is loaded
            expected.replaceInStrings(QStringLiteral("@32,288"), QStringLiteral("@32,312"));
        QCOMPARE(game.snapshot(), expected);

        // With the good file back the same press plays as usual.
        repair(folder, file);
        game.random->script({1, 2});
        game.click(atStory ? form.Com1 : form.Com2);
        QCOMPARE(watcher.seen(), 1);
        const QImage good(folder.file(file));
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
            QVERIFY(QString::fromUtf8(error.what()).contains("Unknown picture file extension"));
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
