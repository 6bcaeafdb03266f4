// Hostile picture files: how soon the error box comes for a sparse 1 GiB file
// and for a real 300 MB file in a heroine picture's place, how soon a heroine
// picture loads that carries compressed chunks inflating to gigabytes (40
// zTXt, compressed iTXt or iCCP chunks of 31 MiB each, 1.3 MB on disk, and
// zTXt chunks up to the 32 MiB bound), and the peak memory of each run beside
// a run that loads the real picture. Each run is a process of its own (the
// real TForm1, offscreen), so its peak is its own.
//
//   hostile_files                 (run from the folder holding files/)
//   hostile_files --run <case> <folder>   one run, used by the above

#include "core/Application.h"
#include "bench.h"
#include "press.h"

#include "core/pictures/PictureCheck.h"
#include "png/Png.h"
#include "shell/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>


namespace {

const char* const cases[] = {"real picture", "sparse 1 GiB file", "real 300 MB file", "40 zTXt of 31 MiB",
                             "40 iTXt of 31 MiB", "40 iCCP of 31 MiB", "zTXt up to 32 MiB"};
// The cases that end in the error box; the others load.
bool endsInTheBox(const std::string& which)
{
    return which == cases[1] || which == cases[2];
}

// Closes the error box as soon as it shows, noting when that was.
class BoxCloser : public QObject
{
public:
    QElapsedTimer clock;
    double shownMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show && shownMs < 0) {
            shownMs = double(clock.nsecsElapsed()) / 1e6;
            QMetaObject::invokeMethod(box, &QWidget::close, Qt::QueuedConnection);
        }
        return false;
    }
};

int runOne(int argc, char* argv[], const std::string& which, const QString& folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (!QDir::setCurrent(folder))
        return 2;
    TForm1 form(makeWindowPeer);
    form.show();
    bench::click(form.Title);
    form.Koudoustart();
    QApplication::processEvents();

    BoxCloser closer;
    application.installEventFilter(&closer);
    closer.clock.start();
    bench::click(form.Com2);
    const double handlerMs = double(closer.clock.nsecsElapsed()) / 1e6;
    const bool expectBox = endsInTheBox(which);
    if (expectBox != (closer.shownMs >= 0)) {
        std::fprintf(stderr, "%s: the press %s the error box\n", which.c_str(), expectBox ? "did not show" : "showed");
        return 1;
    }
    std::printf("%.3f\n", expectBox ? closer.shownMs : handlerMs);
    return 0;
}

struct Run
{
    double ms;
    double peakMb;
};

Run spawn(const char* self, const char* which, const QString& folder)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    const QByteArray folderBytes = QFile::encodeName(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::execl(self, self, "--run", which, folderBytes.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(pipeFds[1]);
    char text[64] = {};
    const ssize_t got = ::read(pipeFds[0], text, sizeof text - 1);
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string("the run for the ") + which + " failed");
    return {std::strtod(text, nullptr), double(usage.ru_maxrss) / 1024.0};
}

void copyPictures(const QString& to)
{
    QDir().mkpath(to + QStringLiteral("/files"));
    for (const QString& name : QDir(QStringLiteral("files")).entryList({QStringLiteral("*.png")}))
        QFile::copy(QStringLiteral("files/") + name, to + QStringLiteral("/files/") + name);
}

// A PNG start, then size bytes in all; sparse takes no disk for the rest.
void replaceHeroines(const QString& folder, qint64 size, bool sparse)
{
    QByteArray head;
    {
        QFile good(folder + QStringLiteral("/files/poko1.png"));
        good.open(QIODevice::ReadOnly);
        head = good.read(33);
    }
    for (const char* name : {"poko1.png", "poko2.png", "poko3.png"}) {
        const QString path = folder + QStringLiteral("/files/") + QLatin1String(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write a test file");
        out.write(head);
        if (sparse) {
            out.resize(size);
        } else {
            const QByteArray block(1 << 20, '\x5A');
            while (out.size() < size)
                out.write(block.constData(), qMin<qint64>(block.size(), size - out.size()));
        }
    }
}

// The real heroine pictures with a compressed chunk repeated after their
// header: count of them, or as many as the file bound allows.
void addCompressedChunks(const QString& folder, const std::string& extra, int count)
{
    for (const char* name : {"poko1.png", "poko2.png", "poko3.png"}) {
        const std::filesystem::path path = (folder + QStringLiteral("/files/") + QLatin1String(name)).toStdString();
        const std::string good = png::readFile(path);
        const std::size_t chunks =
            count > 0 ? std::size_t(count) : std::size_t((maxPictureFileBytes - std::int64_t(good.size())) / std::int64_t(extra.size()));
        std::string hostile;
        hostile.reserve(chunks * extra.size());
        for (std::size_t i = 0; i < chunks; ++i)
            hostile += extra;
        png::writeFile(path, png::withChunksAfterTheHeader(good, hostile));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0)
        return runOne(1, argv, argv[2], QFile::decodeName(argv[3]));

    QTemporaryDir base;
    std::map<std::string, QString> folders;
    for (const char* which : cases) {
        const QString folder = base.filePath(QString::number(folders.size()));
        copyPictures(folder);
        folders[which] = folder;
    }
    replaceHeroines(folders[cases[1]], qint64(1) << 30, true);
    replaceHeroines(folders[cases[2]], qint64(300) * 1000 * 1000, false);
    // Each of 31 MiB of zeros.
    const std::string packed = png::deflated(std::string(31 << 20, '\0'));
    addCompressedChunks(folders[cases[3]], png::zTXt(packed), 40);
    addCompressedChunks(folders[cases[4]], png::compressedITXt(packed), 40);
    addCompressedChunks(folders[cases[5]], png::iCCP(packed), 40);
    addCompressedChunks(folders[cases[6]], png::zTXt(packed, "Comment"), 0);

    constexpr int rounds = 5;
    std::map<std::string, std::vector<double>> ms, peak;
    try {
        for (int round = 0; round < rounds; ++round) {
            for (const char* which : cases) {
                const Run run = spawn("/proc/self/exe", which, folders[which]);
                ms[which].push_back(run.ms);
                peak[which].push_back(run.peakMb);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hostile_files: %s\n", error.what());
        return 1;
    }

    const double normalPeak = bench::median(peak[cases[0]]);
    std::printf("activity press, median of %d runs each:\n", rounds);
    for (const char* which : cases)
        std::printf("  %-18s %8.2f ms  peak RSS %6.1f MB\n", which, bench::median(ms[which]),
                    bench::median(peak[which]));
    bench::info("press loading the real picture", bench::median(ms[cases[0]]), "ms", 2);
    for (const char* which : cases) {
        if (which == cases[0])
            continue;
        if (endsInTheBox(which)) {
            bench::result(std::string("press to error box, ") + which, bench::median(ms[which]), 200, "ms", 2);
            bench::result(std::string("peak RSS, ") + which + " / real picture",
                          bench::median(peak[which]) / normalPeak, 1.1, "x", 2);
            continue;
        }
        // A picture that loads is read whole, so its file's bytes come on top
        // of the normal peak; nothing the game does not use is inflated.
        const double fileMb = double(QFileInfo(folders[which] + QStringLiteral("/files/poko2.png")).size()) / (1 << 20);
        bench::result(std::string("press loading a picture with ") + which, bench::median(ms[which]), 1000, "ms", 2);
        bench::result(std::string("peak RSS beyond the real picture's, ") + which,
                      bench::median(peak[which]) - normalPeak, fileMb + 8, "MB", 1);
    }
    return 0;
}
