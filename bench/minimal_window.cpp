// The least a Qt Widgets program does to show the title picture: one
// fixed-size window holding the 560 × 380 PNG, embedded as a resource as the
// game embeds it. The yardstick for the start-up and memory benchmarks.
//
// With --exit-when-drawn it quits once the window has painted, so that its
// peak memory can be read when it exits.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cstring>

namespace {

class QuitAfterPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Quit from the event loop, after this paint has reached the window.
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);

    QLabel window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setPixmap(QPixmap(QStringLiteral(":/title.png")));
    window.setFixedSize(560, 380);

    QuitAfterPaint quitAfterPaint;
    if (argc > 1 && std::strcmp(argv[1], "--exit-when-drawn") == 0)
        window.installEventFilter(&quitAfterPaint);

    window.show();
    return application.exec();
}
