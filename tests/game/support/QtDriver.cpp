// The shared expectations on the Qt platform: the game's widgets take Qt
// Test's mouse events, and the error box is Qt's modal QMessageBox.
#include "support/Driver.h"

#include "backends/qt/QtPlatform.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

void driver::click(const Control& control)
{
    QWidget* widget = nativeWidget(control);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void driver::pumpEvents()
{
    QCoreApplication::processEvents();
}

std::string driver::platformAnnouncement(const Form& form)
{
    QWidget* announcer = nativeAnnouncer(form);
    QAccessibleInterface* shown = announcer ? QAccessible::queryAccessibleInterface(announcer) : nullptr;
    if (!shown)
        return "(no accessible announcer)";
    const std::string name = shown->text(QAccessible::Name).toStdString();
    // A screen reader speaks a notification's name; anything else shown is
    // not heard as one.
    return shown->role() == QAccessible::Notification ? name : "(not a notification) " + name;
}

struct ErrorBoxWatcher::Platform
{
    QTimer timer;
};

ErrorBoxWatcher::ErrorBoxWatcher()
    : m_platform(std::make_unique<Platform>())
{
    // The box runs its own event loop, in which this timer fires.
    m_platform->timer.setInterval(0);
    QObject::connect(&m_platform->timer, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        note({box->windowTitle().toStdString(), box->text().toStdString()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->close();
    });
    m_platform->timer.start();
}

ErrorBoxWatcher::~ErrorBoxWatcher() = default;

int main(int argc, char* argv[])
{
    return runExpectations(argc, argv);
}

bool driver::hasLocksWithoutSharing()
{
    return false;
}

std::shared_ptr<void> driver::holdWithoutSharing(const std::string&)
{
    return {};
}

bool driver::picturesComeFromAServer()
{
    return false;
}
