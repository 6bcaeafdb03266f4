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

#include "expected/Expected.h"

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

// A label as the game lays it out: at its place, in its size and weight.
QLabel* label(QWidget* window, const expected::ControlRow& row)
{
    auto* control = new QLabel(QString::fromUtf8(row.caption), window);
    QFont font = control->font();
    font.setPixelSize(row.fontPixels);
    font.setBold(row.bold);
    control->setFont(font);
    control->move(row.left, row.top);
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
    window.setFixedSize(expected::window.width, expected::window.height);
    auto* picture = new QLabel(&window);
    picture->setPixmap(QPixmap(QStringLiteral(":/title.png")));
    const expected::ControlRow& title = expected::controlRow("Title");
    picture->setGeometry(title.left, title.top, title.width, title.height);
    if (!arguments.contains(QStringLiteral("--no-text"))) {
        label(&window, expected::controlRow("Day"));
        label(&window, expected::controlRow("Message"));
        const expected::ControlRow& com1 = expected::controlRow("Com1");
        auto* button = new QPushButton(QString::fromUtf8(com1.caption), &window);
        button->setGeometry(com1.left, com1.top, com1.width, com1.height);
    }

    QuitAfterPaint quitAfterPaint;
    if (arguments.contains(QStringLiteral("--exit-when-drawn")))
        window.installEventFilter(&quitAfterPaint);

    window.show();
    return application.exec();
}
