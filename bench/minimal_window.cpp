// The least a Qt Widgets program does to show what the game's window shows:
// the 560 × 380 title picture, embedded as a resource as the game embeds it,
// two Japanese labels and one button where the game has them, in the system's
// fonts. The yardstick for the start-up and memory benchmarks.
//
//   minimal_window [--no-text] [--exit-when-drawn]
//
// --no-text shows the picture alone: a second yardstick, without fonts.
// --exit-when-drawn quits once the window has painted, so that its peak
// memory can be read when it exits.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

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

QLabel* label(QWidget* window, const QString& text, QPoint at, int pixels, bool bold)
{
    auto* control = new QLabel(text, window);
    QFont font = control->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    control->setFont(font);
    control->move(at);
    control->adjustSize();
    return control;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();

    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setFixedSize(560, 380);
    auto* picture = new QLabel(&window);
    picture->setPixmap(QPixmap(QStringLiteral(":/title.png")));
    picture->setGeometry(0, 0, 560, 380);
    if (!arguments.contains(QStringLiteral("--no-text"))) {
        label(&window, QStringLiteral("4月第1週"), {16, 16}, 21, true);
        label(&window, QStringLiteral("わたし、ポコ！"), {32, 288}, 15, false);
        auto* button = new QPushButton(QStringLiteral("つぎへ"), &window);
        button->setGeometry(408, 32, 129, 49);
    }

    QuitAfterPaint quitAfterPaint;
    if (arguments.contains(QStringLiteral("--exit-when-drawn")))
        window.installEventFilter(&quitAfterPaint);

    window.show();
    return application.exec();
}
