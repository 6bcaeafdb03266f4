// Hostile picture files: how soon the error box comes for a sparse 1 GiB file
// and for a real 300 MB file in a heroine picture's place, and the peak memory
// of each run beside a run that loads the real picture. Each run is a process
// of its own (the real TForm1, offscreen), so its peak is its own.
//
//   hostile_files                 (run from the folder holding files/)
//   hostile_files --run <case> <folder>   one run, used by the above

#include "bench.h"
#include "press.h"

#include "shell/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <map>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const cases[] = {"real picture", "sparse 1 GiB file", "real 300 MB file"};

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
    TForm1 form;
    form.show();
    bench::click(form.Title);
    form.Koudoustart();
    QApplication::processEvents();

    BoxCloser closer;
    application.installEventFilter(&closer);
    closer.clock.start();
    bench::click(form.Com2);
    const double handlerMs = double(closer.clock.nsecsElapsed()) / 1e6;
    const bool expectBox = which != cases[0];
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
    for (const char* which : {cases[1], cases[2]}) {
        bench::result(std::string("press to error box, ") + which, bench::median(ms[which]), 200, "ms", 2);
        bench::result(std::string("peak RSS, ") + which + " / real picture", bench::median(peak[which]) / normalPeak,
                      1.1, "x", 2);
    }
    return 0;
}
