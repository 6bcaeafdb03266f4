// The shared expectations on the Qt platform: the game's widgets take Qt
// Test's mouse events, and the error box is Qt's modal QMessageBox.
#include "support/Driver.h"

#include "backends/qt/QtPlatform.h"

#include <doctest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

void driver::click(const Control& control)
{
    QWidget* widget = nativeWidget(control);
    // A press and release at the widget's centre, in its own coordinates, with no modifiers.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void driver::key(PlayerKey key, int repeats)
{
    // Into the window, which hands it to the widget with its focus, as the
    // platform's keyboard events arrive.
    const int qtKey = key == PlayerKey::Space ? Qt::Key_Space : key == PlayerKey::Return ? Qt::Key_Return : Qt::Key_Enter;
    // Keypad Enter is Qt::Key_Enter with KeypadModifier; Return and keypad Enter both carry the
    // text "\r".
    const Qt::KeyboardModifiers modifiers = key == PlayerKey::KeypadEnter ? Qt::KeypadModifier : Qt::NoModifier;
    const QString text = key == PlayerKey::Space ? QStringLiteral(" ") : QStringLiteral("\r");
    // The window comes from the focus widget, else Qt's focus window, else the last visible
    // top-level widget with a native window; finding none fails the test.
    QWidget* focused = QApplication::focusWidget();
    QWindow* window = focused ? focused->window()->windowHandle() : QGuiApplication::focusWindow();
    if (!window) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* top : windows) {
            if (top->isVisible() && top->windowHandle())
                window = top->windowHandle();
        }
    }
    REQUIRE_MESSAGE(window, "no window to send a key to");
    // repeats + 1 presses: only the first is not marked auto-repeat; repeats 2 sends three
    // presses, then the one release.
    for (int press = 0; press <= repeats; ++press) {
        QKeyEvent down(QEvent::KeyPress, qtKey, modifiers, text, press > 0);
        // sendEvent delivers synchronously, so the window's handlers have run before the next
        // event is sent.
        QCoreApplication::sendEvent(window, &down);
    }
    QKeyEvent up(QEvent::KeyRelease, qtKey, modifiers, text, false);
    QCoreApplication::sendEvent(window, &up);
}

void driver::defaultAction(const Control& control)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(nativeWidget(control));
    // The test stops here if the widget has no accessible interface, no action interface, or no
    // press action.
    REQUIRE(accessible);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    REQUIRE(actions);
    REQUIRE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

const Control* driver::focusedControl(const Form& form)
{
    QWidget* window = nativeWindow(form);
    // The application's focus widget is used only while some window is active; otherwise the form
    // window's own focus widget.
    const QWidget* focused = QApplication::activeWindow() ? QApplication::focusWidget() : window->focusWidget();
    // Matched by native widget; a focus outside the form's controls gives nullptr.
    for (const auto& control : form.controls()) {
        if (nativeWidget(*control) == focused)
            return control.get();
    }
    return nullptr;
}

void driver::pumpEvents()
{
    QCoreApplication::processEvents();
}

std::string driver::platformAnnouncement(const Form& form)
{
    QWidget* announcer = nativeAnnouncer(form);
    // A form without a native announcer, or one with no accessible interface, gives a marked text
    // instead of failing.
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
        // Only a modal QMessageBox is answered; other modal widgets are left alone.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        note({box->windowTitle().toStdString(), box->text().toStdString()});
        // OK when the box has one, so that its exec returns; otherwise the box is just closed.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->close();
    });
    m_platform->timer.start();
}

// Defaulted here, where Platform is complete, so the unique_ptr can destroy it.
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
    // The pictures are read from the file system.
    return false;
}
