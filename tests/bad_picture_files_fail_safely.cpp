// Picture files are outside input: every bad one gives a clear error, and
// nothing the player has is lost.
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "platform/PictureFile.h"
#include "support/ErrorBoxWatcher.h"
#include "support/GameFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The fuzzer's seed pictures are the one source of broken PNG files.
QByteArray seed(const QString& name)
{
    QFile file(QStringLiteral(WENDERLOW_CORPUS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no seed picture %s", qPrintable(name));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), bytes.size());
}

// What takes the picture's place: a seed picture, or one of these.
enum class Fault { Seed, Missing, NoFolder, Directory, Unreadable, Fifo, Socket, DeviceLink, Sparse, OverBound, FolderRemoved };

void makeFault(PlayFolder& folder, const QString& file, Fault fault, const QString& seedName)
{
    const QString path = folder.file(file);
    const QByteArray good = seed(QStringLiteral("rgb_3x2.png"));
    QFile::remove(path);
    switch (fault) {
    case Fault::Seed: writeFile(path, seed(seedName)); break;
    case Fault::Missing: break;
    case Fault::NoFolder: QVERIFY(QDir(folder.file("files")).removeRecursively()); break;
    case Fault::Directory: QVERIFY(QDir().mkpath(path)); break;
    case Fault::Unreadable:
        writeFile(path, good);
        QFile::setPermissions(path, {});
        break;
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
    case Fault::Sparse:
        // A real PNG start, then a gigabyte of nothing that takes no disk.
        writeFile(path, good);
        QVERIFY(QFile::resize(path, qint64(1) << 30));
        break;
    case Fault::OverBound:
        writeFile(path, good + QByteArray(qsizetype(maxPictureFileBytes) + 1 - good.size(), '\0'));
        break;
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
        QTest::addColumn<QString>("seed");
        QTest::addColumn<bool>("atStory");
        QTest::addColumn<QString>("reason");
        // A device this user may not open gives the system's reason; some
        // machines keep /dev/zero to root.
        const int zero = ::open("/dev/zero", O_RDONLY | O_NONBLOCK);
        const QByteArray deviceReason = zero >= 0 ? QByteArray("It is a character device, not a picture file.")
                                                  : QByteArray(std::strerror(errno)) + '.';
        if (zero >= 0)
            ::close(zero);
        // The reason that follows the path, whole.
        const struct {
            const char* name;
            Fault fault;
            const char* seed;
            const char* reason;
        } faults[] = {
            {"missing file", Fault::Missing, "", "No such file or directory."},
            {"no files folder", Fault::NoFolder, "", "No such file or directory."},
            {"a directory", Fault::Directory, "", "It is a folder, not a picture file."},
            {"unreadable", Fault::Unreadable, "", "Permission denied."},
            {"FIFO", Fault::Fifo, "", "It is a named pipe (FIFO), not a picture file."},
            {"socket", Fault::Socket, "", "It is a socket, not a picture file."},
            {"symlink to /dev/zero", Fault::DeviceLink, "", deviceReason.constData()},
            {"sparse 1 GiB file", Fault::Sparse, "",
             "The file holds 1073741824 bytes, more than the 33554432 bytes (32 MiB) a picture file may have."},
            {"one byte over the bound", Fault::OverBound, "",
             "The file holds 33554433 bytes, more than the 33554432 bytes (32 MiB) a picture file may have."},
            {"working folder removed", Fault::FolderRemoved, "",
             "No such file or directory. The working folder no longer exists."},
            {"empty", Fault::Seed, "empty.png",
             "It is not a PNG picture: the file does not begin with the PNG signature."},
            {"JPEG named .png", Fault::Seed, "jpeg_bytes.png",
             "It is not a PNG picture: the file does not begin with the PNG signature."},
            {"text named .png", Fault::Seed, "text.png",
             "It is not a PNG picture: the file does not begin with the PNG signature."},
            {"signature alone", Fault::Seed, "signature_only.png",
             "The file is damaged: it ends before its header chunk (IHDR) is complete."},
            {"truncated", Fault::Seed, "truncated_in_idat.png",
             "The file is damaged: its IDAT chunk runs past the end of the file."},
            {"bad IHDR CRC", Fault::Seed, "bad_ihdr_crc.png",
             "The file is damaged: its IHDR chunk does not match its checksum (CRC)."},
            {"bad IDAT CRC", Fault::Seed, "bad_idat_crc.png",
             "The file is damaged: its IDAT chunk does not match its checksum (CRC)."},
            {"bad IDAT data, good CRC", Fault::Seed, "bad_idat_data.png",
             "The file is damaged: its IDAT chunk cannot be decoded (invalid block type)."},
            {"60000 x 60000 header", Fault::Seed, "huge_header_60000x60000.png",
             "The picture is 60000 × 60000 pixels, larger than 8192 × 8192."},
            {"5800 x 5800 at 16 bits", Fault::Seed, "rgb_16bit_5800x5800.png",
             "The picture is 5800 × 5800 pixels and needs 128.3 MiB to decode, more than the 128 MiB allowed."},
            {"chunk claiming 2 GB", Fault::Seed, "text_chunk_claims_2gb.png",
             "The file is damaged: its tEXt chunk runs past the end of the file."},
            {"damaged chunk type", Fault::Seed, "damaged_chunk_type.png",
             "The file is damaged: the chunk at byte 33 has the type 1A A6 81 2D (hexadecimal), which is not four letters."},
        };
        for (const auto& row : faults) {
            QTest::addRow("story step, %s", row.name)
                << row.fault << QString::fromUtf8(row.seed) << true << QString::fromUtf8(row.reason);
            QTest::addRow("activity, %s", row.name)
                << row.fault << QString::fromUtf8(row.seed) << false << QString::fromUtf8(row.reason);
        }
    }

    void failedLoadChangesNothing()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, seed);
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
        makeFault(game.folder, file, fault, seed);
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
        QTest::addColumn<QString>("seed");
        QTest::newRow("invalid sRGB intent") << "invalid_srgb_intent.png";
        QTest::newRow("text chunk with a bad CRC") << "bad_text_crc.png";
        QTest::newRow("bytes after IEND") << "bytes_after_iend.png";
    }

    void damagedAncillaryDataStillLoadsQuietly()
    {
        // libpng sets such data aside; the picture itself is sound, and the
        // terminal hears nothing of it.
        QFETCH(QString, seed);
        PlayFolder folder;
        writeFile(folder.file("a.png"), ::seed(seed));
        StandardErrorCapture standardError;
        const QImage image = loadPictureFile("a.png");
        QCOMPARE(standardError.text(), QByteArray());
        QCOMPARE(image.size(), QSize(3, 2));
        // The seed's second row holds bytes 100 to 108.
        QCOMPARE(image.pixel(1, 1), qRgb(103, 104, 105));
    }

    void fileAtTheBoundStillLoads()
    {
        PlayFolder folder;
        const QByteArray good = seed(QStringLiteral("rgb_3x2.png"));
        writeFile(folder.file("a.png"), good + QByteArray(qsizetype(maxPictureFileBytes) - good.size(), '\0'));
        QCOMPARE(QFileInfo(folder.file("a.png")).size(), qint64(32 * 1024 * 1024));
        QCOMPARE(loadPictureFile("a.png").size(), QSize(3, 2));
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
        writeFile(folder.file(name), seed(QStringLiteral("rgb_3x2.png")));
        try {
            const QImage image = loadPictureFile(name);
            QVERIFY(loads);
            QCOMPARE(image.size(), QSize(3, 2));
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
        writeFile(folder.file("wide.png"), seed(QStringLiteral("widest_allowed_8192x1.png")));
        QCOMPARE(loadPictureFile("wide.png").size(), QSize(8192, 1));
        writeFile(folder.file("wider.png"), seed(QStringLiteral("one_too_wide_8193x1.png")));
        try {
            loadPictureFile("wider.png");
            QFAIL("a picture 8193 pixels wide was loaded");
        } catch (const PictureError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).endsWith("The picture is 8193 × 1 pixels, larger than 8192 × 8192."),
                     error.what());
        }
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
