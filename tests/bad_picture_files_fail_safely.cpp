// Picture files are outside input: every bad one gives a clear error, and
// nothing the player has is lost.
#include "core/Application.h"
#include "core/Controls.h"
#include "core/pictures/PictureLoad.h"
#include "backends/qt/QtPlatform.h"
#include "support/ErrorBoxWatcher.h"
#include "support/GameFixture.h"
#include "shared/CaseTables.h"
#include "png/Png.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define WENDERLOW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WENDERLOW_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

QByteArray bytes(const std::string& file)
{
    return QByteArray::fromStdString(file);
}

// A picture file as the game loads it.
Picture loadPictureFile(const QString& path)
{
    return loadPicture(QFile::encodeName(path).constData(), platformPictureFiles(), platformPictureDecoder());
}

// And as Qt draws it, without a copy.
QImage loadImageFile(const QString& path)
{
    return toQImage(std::make_shared<const Picture>(loadPictureFile(path)));
}

QSize sizeOf(const Picture& picture)
{
    return QSize(picture.width, picture.height);
}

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
enum class Fault { Seed, Missing, NoFolder, Directory, Unreadable, Fifo, Socket, DeviceLink, Sparse, OverBound, FolderRemoved,
                   BigPicture };

constexpr qint64 mebibyte = 1024 * 1024;

// A sound 5000 × 5000 picture (95 MiB decoded) in a file at the bound:
// reading it takes 32 MiB, decoding it 95 MiB more.
const QByteArray& bigPictureAtTheBound()
{
    static const QByteArray file = [] {
        const QByteArray picture = bytes(png::grey(5000, 5000));
        return picture + QByteArray(qsizetype(maxPictureFileBytes) - picture.size(), '\0');
    }();
    return file;
}

// A field of /proc/self/status, in bytes.
qint64 processStatus(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("no /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    qFatal("no %s in /proc/self/status", field);
    return 0;
}

// What the heap holds now, mapped blocks included.
qint64 heapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return qint64(heap.uordblks + heap.hblkhd);
}

// This process may take only so much more address space while it lives, as
// under `ulimit -v`, so that a large allocation fails.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(qint64 moreBytes)
    {
        if (moreBytes <= 0 || ::getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        rlimit tight = m_saved;
        tight.rlim_cur = rlim_t(processStatus("VmSize:") + moreBytes);
        m_active = ::setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_AS, &m_saved);
    }
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    bool m_active = false;
};

// The most this process's resident memory grew above where it stood when
// this began.
class PeakMemoryGrowth
{
public:
    PeakMemoryGrowth()
    {
        // Writing 5 starts the peak ("VmHWM") afresh from the present size.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        m_reset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        m_start = processStatus("VmRSS:");
    }
    bool valid() const { return m_reset; }
    qint64 bytes() const { return processStatus("VmHWM:") - m_start; }

private:
    bool m_reset = false;
    qint64 m_start = 0;
};

// Appends a byte to the file the moment someone opens it, as a program
// writing to it at full speed would.
class GrowsWhenOpened
{
public:
    explicit GrowsWhenOpened(const QString& path)
        : m_watch(::inotify_init1(IN_CLOEXEC))
    {
        const QByteArray name = QFile::encodeName(path);
        if (m_watch < 0 || ::inotify_add_watch(m_watch, name.constData(), IN_OPEN) < 0)
            qFatal("cannot watch %s", name.constData());
        m_thread = std::thread([this, name] {
            pollfd opened{m_watch, POLLIN, 0};
            if (::poll(&opened, 1, 10000) != 1)
                return;
            const int file = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (file >= 0) {
                [[maybe_unused]] const ssize_t written = ::write(file, "x", 1);
                ::close(file);
            }
        });
    }
    ~GrowsWhenOpened()
    {
        m_thread.join();
        ::close(m_watch);
    }

private:
    int m_watch;
    std::thread m_thread;
};

void makeFault(QtPlayFolder& folder, const QString& file, Fault fault, const QString& seedName)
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
    case Fault::BigPicture: writeFile(path, bigPictureAtTheBound()); break;
    }
}

void repair(QtPlayFolder& folder, const QString& file)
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
    explicit AsOrdinaryUser(bool on, const QtPlayFolder& folder)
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
        // The address space the press may take beyond what the process has
        // (0: no limit), to make a large allocation fail.
        QTest::addColumn<qint64>("addressSpace");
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
            qint64 addressSpace = 0;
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
            {"picture data ending after one row", Fault::Seed, "idat_ends_after_one_row.png",
             "The file is damaged: its IDAT chunk cannot be decoded (not enough image data)."},
            {"zero-size header", Fault::Seed, "zero_size_header.png",
             "The file is damaged: its picture cannot be decoded (Invalid IHDR data)."},
            {"no picture data", Fault::Seed, "no_idat.png",
             "The file is damaged: its IEND chunk cannot be decoded (out of place)."},
            {"palette not of whole entries", Fault::Seed, "palette_not_whole_entries.png",
             "The file is damaged: its PLTE chunk cannot be decoded (invalid)."},
            // Room for the file but not for the picture, then not even for the file.
            {"no memory for the picture", Fault::BigPicture, "", "There is not enough memory to read it.", 64 * mebibyte},
            {"no memory for the file", Fault::BigPicture, "", "There is not enough memory to read it.", 16 * mebibyte},
        };
        for (const auto& row : faults) {
            QTest::addRow("story step, %s", row.name)
                << row.fault << QString::fromUtf8(row.seed) << true << QString::fromUtf8(row.reason) << row.addressSpace;
            QTest::addRow("activity, %s", row.name)
                << row.fault << QString::fromUtf8(row.seed) << false << QString::fromUtf8(row.reason) << row.addressSpace;
        }
    }

    void failedLoadChangesNothing()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, seed);
        QFETCH(bool, atStory);
        QFETCH(QString, reason);
        QFETCH(qint64, addressSpace);
#ifdef WENDERLOW_ADDRESS_SANITIZER
        if (addressSpace > 0)
            QSKIP("AddressSanitizer stops the program at a failed allocation");
#endif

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
        const QImage picture = shownPicture(form.Image1);

        ErrorBoxWatcher watcher;
        QByteArray terminal;
        const qint64 heldBefore = heapInUse();
        {
            AsOrdinaryUser user(fault == Fault::Unreadable, game.folder);
            if (fault == Fault::Unreadable && !user.active)
                QSKIP("needs an ordinary user to make a file unreadable");
            StandardErrorCapture standardError;
            game.random->script({1, 2});
            const AddressSpaceLimit limit(addressSpace);
            QCOMPARE(limit.active(), addressSpace > 0);
            game.click(atStory ? form.Com1 : form.Com2);
            terminal = standardError.text();
        }
        // A load that ran out of memory gave back all it took.
        if (addressSpace > 0)
            QVERIFY2(heapInUse() - heldBefore < mebibyte,
                     qPrintable(QStringLiteral("%1 bytes more in use").arg(heapInUse() - heldBefore)));

        QCOMPARE(watcher.seen(), 1);
        // Modal over the whole program: the real-window test clicks behind it.
        QVERIFY(watcher.wasApplicationModal());
        // Without a working game.folder there is no full path to name, only the
        // one the game asked for.
        const QString shownPath = fault == Fault::FolderRemoved ? file : QDir::cleanPath(game.folder.file(file));
        QCOMPARE(watcher.text(), QStringLiteral("Cannot open file \"%1\". %2").arg(shownPath, reason));
        QCOMPARE(terminal, QByteArray());
        QCOMPARE(shownPicture(form.Image1), picture);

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
        QCOMPARE(shownPicture(form.Image1).convertToFormat(QImage::Format_RGB32), good.convertToFormat(QImage::Format_RGB32));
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

    void ancillaryDataIsSetAsideAndThePictureLoads_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The bounds of one load, each a generous one: the time, and the
        // memory it may take beyond the file's own bytes.
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("memory");
        // Damage that libpng would set aside.
        QTest::newRow("invalid sRGB intent") << seed("invalid_srgb_intent.png") << 1.0 << 8 * mebibyte;
        QTest::newRow("text chunk with a bad CRC") << seed("bad_text_crc.png") << 1.0 << 8 * mebibyte;
        QTest::newRow("bytes after IEND") << seed("bytes_after_iend.png") << 1.0 << 8 * mebibyte;
        // Compressed chunks that inflate to far more than the file: the
        // seeds hold one of 8 MiB each; a hostile tester's file held 40 of 31 MiB
        // in 1.3 MB (38 s and 3.8 GB to load before), and a file at the
        // bound holds a thousand.
        QTest::newRow("zTXt of 8 MiB") << seed("ztxt_bomb_8mib.png") << 1.0 << 8 * mebibyte;
        QTest::newRow("compressed iTXt of 8 MiB") << seed("itxt_bomb_8mib.png") << 1.0 << 8 * mebibyte;
        QTest::newRow("iCCP of 8 MiB") << seed("iccp_bomb_8mib.png") << 1.0 << 8 * mebibyte;
        const std::string inflatesTo31MiB = png::deflatedZeros(31 * mebibyte);
        const auto times = [](const std::string& chunk, int count) {
            return bytes(png::rgb3x2(std::vector<std::string>(std::size_t(count), chunk)));
        };
        QTest::newRow("40 zTXt of 31 MiB") << times(png::zTXt(inflatesTo31MiB), 40) << 1.0 << 8 * mebibyte;
        QTest::newRow("40 compressed iTXt of 31 MiB")
            << times(png::compressedITXt(inflatesTo31MiB), 40) << 1.0 << 8 * mebibyte;
        QTest::newRow("40 iCCP of 31 MiB") << times(png::iCCP(inflatesTo31MiB), 40) << 1.0 << 8 * mebibyte;
        const std::string oneZTxt = png::zTXt(inflatesTo31MiB);
        QTest::newRow("zTXt of 31 MiB up to the bound")
            << times(oneZTxt, int((maxPictureFileBytes - 200) / std::int64_t(oneZTxt.size()))) << 1.0 << 8 * mebibyte;
    }

    void ancillaryDataIsSetAsideAndThePictureLoads()
    {
        // The game shows the pixels, their transparency and the description;
        // nothing else is decoded, however damaged or large. The picture
        // itself is sound, the terminal hears nothing, and a second load
        // (a retry) costs what the first did.
        QFETCH(QByteArray, file);
        QFETCH(double, seconds);
        QFETCH(qint64, memory);
        QVERIFY(file.size() <= maxPictureFileBytes);
        QtPlayFolder folder;
        writeFile(folder.file("a.png"), file);
        for (const char* attempt : {"load", "retry"}) {
            StandardErrorCapture standardError;
            const PeakMemoryGrowth growth;
            QVERIFY2(growth.valid(), "cannot measure the peak memory (/proc/self/clear_refs)");
            // The work this thread does, not the time that passes: inflating
            // what is set aside would cost it, however busy the machine is.
            const auto workSoFar = [] {
                timespec now{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
                return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
            };
            const double started = workSoFar();
            const Picture picture = loadPictureFile("a.png");
            const double took = workSoFar() - started;
            const QImage image = toQImage(std::make_shared<const Picture>(picture));
            const qint64 grew = growth.bytes() - file.size();
            QCOMPARE(standardError.text(), QByteArray());
            QCOMPARE(image.size(), QSize(3, 2));
            // The seed's second row holds bytes 100 to 108.
            QCOMPARE(image.pixel(1, 1), qRgb(103, 104, 105));
            QCOMPARE(QString::fromStdString(picture.description), QString());
            QVERIFY2(took <= seconds, qPrintable(QStringLiteral("%1: %2 s of work").arg(attempt).arg(took)));
            QVERIFY2(grew <= memory, qPrintable(QStringLiteral("%1: %2 MiB beyond the file").arg(attempt)
                                                    .arg(double(grew) / mebibyte, 0, 'f', 1)));
        }
    }

    void descriptionIsWhatAListenerCanBear_data()
    {
        // The core's suite holds the same table to the description alone.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("description");
        for (const DescriptionCase& row : descriptionCases())
            QTest::newRow(row.name.c_str()) << QByteArray::fromStdString(row.file)
                                            << QString::fromStdString(row.description);
    }

    void descriptionIsWhatAListenerCanBear()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, description);
        QtPlayFolder folder;
        writeFile(folder.file("a.png"), file);
        QCOMPARE(QString::fromStdString(loadPictureFile("a.png").description), description);
        Form window(100, 100, makeWindowPeer);
        Image* image = window.add<Image>();
        image->loadFromFile("a.png");
        QCOMPARE(QString::fromStdString(image->description()), description);
        QCOMPARE(nativeWidget(*image)->accessibleDescription(), description);
    }

    void decodesAsQtsOwnReaderDoes_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Premultiplied here exactly as QImage converts it.
        QTest::newRow("alpha 0 to 255") << bytes(png::alphaRamp(256));
        // Interlaced pictures of small sizes, where passes are empty.
        for (const QSize size : {QSize(1, 1), QSize(1, 9), QSize(9, 1), QSize(2, 3), QSize(5, 5), QSize(8, 8),
                                 QSize(9, 9), QSize(17, 6)})
            QTest::addRow("interlaced %d x %d", size.width(), size.height())
                << bytes(png::interlacedRgb(size.width(), size.height()));
    }

    void decodesAsQtsOwnReaderDoes()
    {
        QFETCH(QByteArray, file);
        QtPlayFolder folder;
        writeFile(folder.file("a.png"), file);
        const QImage ours = loadImageFile("a.png");
        const QImage qts(folder.file("a.png"));
        QVERIFY(!qts.isNull());
        QCOMPARE(ours.format(), qts.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        QCOMPARE(ours, qts.convertToFormat(ours.format()));
    }

    void fileGrowingWhileItIsReadIsRefusedWithoutAByteCount()
    {
        // At the bound when it is opened, and a byte longer a moment later:
        // reading finds more than the bound, and how much more is not known.
        QtPlayFolder folder;
        const QByteArray good = seed(QStringLiteral("rgb_3x2.png"));
        const QString expected = QStringLiteral("Cannot open file \"%1\". The file grew while it was read, to more than "
                                                "the 33554432 bytes (32 MiB) a picture file may have.")
                                     .arg(QDir::cleanPath(folder.file("grows.png")));
        // The byte may come too late (the file is read whole by then and
        // loads) or before the size is taken (the file then holds one byte
        // too many, which the reason says): try again.
        QStringList outcomes;
        for (int attempt = 0; attempt < 20; ++attempt) {
            writeFile(folder.file("grows.png"), good + QByteArray(qsizetype(maxPictureFileBytes) - good.size(), '\0'));
            try {
                const GrowsWhenOpened grows(folder.file("grows.png"));
                loadPictureFile("grows.png");
                outcomes << QStringLiteral("loaded");
            } catch (const PictureError& error) {
                const QString message = QString::fromUtf8(error.what());
                if (message == expected)
                    return;
                QVERIFY2(message.endsWith(QStringLiteral("The file holds 33554433 bytes, more than the 33554432 "
                                                         "bytes (32 MiB) a picture file may have.")),
                         qPrintable(message));
                outcomes << QStringLiteral("one byte over the bound");
            }
        }
        QFAIL(qPrintable(QStringLiteral("the file never grew while it was read: ") + outcomes.join(QStringLiteral(", "))));
    }

    void fileAtTheBoundStillLoads()
    {
        QtPlayFolder folder;
        const QByteArray good = seed(QStringLiteral("rgb_3x2.png"));
        writeFile(folder.file("a.png"), good + QByteArray(qsizetype(maxPictureFileBytes) - good.size(), '\0'));
        QCOMPARE(QFileInfo(folder.file("a.png")).size(), qint64(32 * 1024 * 1024));
        QCOMPARE(sizeOf(loadPictureFile("a.png")), QSize(3, 2));
    }

    void extensionChoosesTheReader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        for (const ExtensionCase& row : extensionCases())
            QTest::newRow(row.name.c_str()) << QString::fromStdString(row.name) << row.loads;
    }

    void extensionChoosesTheReader()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        QtPlayFolder folder;
        writeFile(folder.file(name), seed(QStringLiteral("rgb_3x2.png")));
        try {
            const Picture picture = loadPictureFile(name);
            QVERIFY(loads);
            QCOMPARE(sizeOf(picture), QSize(3, 2));
        } catch (const PictureError& error) {
            QVERIFY2(!loads, error.what());
            QVERIFY(QString::fromUtf8(error.what()).contains(QDir::cleanPath(folder.file(name))));
            QVERIFY(QString::fromUtf8(error.what()).endsWith("Unknown picture file extension."));
        }
    }

    void missingFileIsNotReplacedByASimilarName()
    {
        QtPlayFolder folder(false);
        QDir().mkpath(folder.file("files"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(folder.file("files/poko1.png.jpg"), "JPEG"));
        QVERIFY_THROWS_EXCEPTION(PictureError, loadPictureFile("files/poko1.png"));
    }

    void largestAllowedPictureStillLoads()
    {
        QtPlayFolder folder;
        writeFile(folder.file("wide.png"), seed(QStringLiteral("widest_allowed_8192x1.png")));
        QCOMPARE(sizeOf(loadPictureFile("wide.png")), QSize(8192, 1));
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
        QtPlayFolder folder(false);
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
