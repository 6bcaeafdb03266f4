// The Qt window peer: one FormWidget and a widget for each control.
#include "backends/qt/QtPlatform.h"
#include "backends/qt/Widgets.h"

#include "core/Application.h"
#include "backends/qt/ErrorBox.h"
#include "backends/qt/HeldKeys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>

#include <memory>

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A main window is a frame to assistive technology, named by its caption, so
// that a screen reader can read the title bar.
QAccessibleInterface* formFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("FormWidget") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

class QtWindowPeer final : public WindowPeer
{
public:
    explicit QtWindowPeer(Form& form)
        : m_window(std::make_unique<FormWidget>(form))
        , m_announcer(new AnnouncerWidget(m_window.get()))
    {
    }

    void controlAdded(Control& control) override
    {
        QWidget* widget = nullptr;
        switch (control.kind()) {
        case Control::Kind::Image:
            widget = new ImageWidget(static_cast<Image&>(control), m_window.get());
            break;
        case Control::Kind::Label:
            widget = new LabelWidget(static_cast<Label&>(control), m_window.get());
            break;
        case Control::Kind::PushButton:
            widget = new ButtonWidget(static_cast<PushButton&>(control), m_window.get());
            break;
        }
        const Rect& r = control.geometry();
        widget->setGeometry(r.left, r.top, r.width, r.height);
        widget->setVisible(control.isVisible());
        m_widgets.insert(&control, widget);
        // The announcer stays last among the window's children, after the
        // controls, where a screen reader's review of the window ends.
        m_announcer->raise();
    }

    void controlChanged(Control& control, Control::Change what) override
    {
        QWidget* widget = m_widgets.value(&control);
        switch (what) {
        case Control::Change::Visibility:
            widget->setVisible(control.isVisible());
            break;
        case Control::Change::Geometry: {
            const Rect& r = control.geometry();
            widget->setGeometry(r.left, r.top, r.width, r.height);
            break;
        }
        case Control::Change::Caption:
            if (control.kind() == Control::Kind::Label)
                static_cast<LabelWidget*>(widget)->captionChanged();
            else
                static_cast<ButtonWidget*>(widget)->setText(fromUtf8(static_cast<PushButton&>(control).caption()));
            break;
        case Control::Change::Picture:
            static_cast<ImageWidget*>(widget)->pictureChanged();
            break;
        case Control::Change::Font:
            widget->setFont(qtFont(static_cast<Label&>(control).font()));
            break;
        case Control::Change::Name: {
            const auto& image = static_cast<Image&>(control);
            widget->setAccessibleName(fromUtf8(image.accessibleName()));
            widget->setAccessibleDescription(fromUtf8(image.accessibleDescription()));
            break;
        }
        }
    }

    void windowChanged() override
    {
        const Form& form = m_window->form();
        m_window->setWindowTitle(fromUtf8(form.caption()));
        QPalette look = m_window->palette();
        const auto colour = [](Colour c) { return QColor(c.red, c.green, c.blue); };
        look.setColor(QPalette::Window, colour(form.faceColour()));
        look.setColor(QPalette::WindowText, colour(form.textColour()));
        m_window->setPalette(look);
        m_window->setAutoFillBackground(true);
        m_window->setFont(qtFont(form.font()));
    }

    void setIcon(const Picture& icon) override
    {
        // The icon's pixmap may share the image's pixels, and the window
        // reads them only when it is created: the image owns a copy.
        m_window->setWindowIcon(QIcon(QPixmap::fromImage(toQImage(std::make_shared<const Picture>(icon)))));
    }

    Size textExtent(const Label& label) const override
    {
        const QSize needed = m_widgets.value(&label)->sizeHint();
        return {needed.width(), needed.height()};
    }

    void show() override
    {
        m_window->setFont(qtFont(m_window->form().font()));
        m_window->show();
    }

    Control* focusedControl() const override
    {
        // While another window of the program is active (the error box),
        // the focus is there, whatever the game's window remembers.
        const QWidget* active = QApplication::activeWindow();
        if (active && active != m_window.get())
            return nullptr;
        const QWidget* focused = m_window->focusWidget();
        for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
            if (it.value() == focused)
                return const_cast<Control*>(it.key());
        }
        return nullptr;
    }

    void setFocus(Control& control) override
    {
        // A picture takes the focus once the form gives it: by the keys and
        // by a click, as a button does.
        QWidget* widget = m_widgets.value(&control);
        if (widget->focusPolicy() == Qt::NoFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        widget->setFocus(Qt::OtherFocusReason);
    }

    void setHeldDown(Control& control, bool down) override
    {
        if (control.kind() == Control::Kind::PushButton)
            static_cast<ButtonWidget*>(m_widgets.value(&control))->setDown(down);
        else if (control.kind() == Control::Kind::Image && down)
            static_cast<ImageWidget*>(m_widgets.value(&control))->keyUsed();
    }

    void announce(const std::string& text) override { m_announcer->announce(fromUtf8(text)); }

    void showErrorBox(const std::string& title, const ErrorReport& report) override
    {
        // Qt's box blocks until the player closes it.
        ::showErrorBox(m_window.get(), fromUtf8(title), report);
        m_window->form().errorBoxClosed();
    }

    Picture embeddedPicture(const char* name) const override { return ::embeddedPicture(name); }
    Picture loadPicture(const char* path) const override { return ::loadPicture(path); }
    std::string programTitle() const override { return ::programTitle(); }

    QWidget* widgetOf(const Control& control) const { return m_widgets.value(&control); }
    QWidget* window() const { return m_window.get(); }
    QWidget* announcer() const { return m_announcer; }

private:
    std::unique_ptr<FormWidget> m_window;
    AnnouncerWidget* m_announcer;
    QHash<const Control*, QWidget*> m_widgets;
};

const QtWindowPeer& peerOf(const Form& form)
{
    return static_cast<const QtWindowPeer&>(form.peer());
}

} // namespace

std::unique_ptr<WindowPeer> makeWindowPeer(Form& form)
{
    return std::make_unique<QtWindowPeer>(form);
}

std::string programTitle()
{
    // applicationFilePath() resolves the file actually running, not argv[0].
    return QFileInfo(QCoreApplication::applicationFilePath()).baseName().toStdString();
}

QWidget* nativeWidget(const Control& control)
{
    return peerOf(formOf(control)).widgetOf(control);
}

QWidget* nativeWindow(const Form& form)
{
    return peerOf(form).window();
}

QWidget* nativeAnnouncer(const Form& form)
{
    return peerOf(form).announcer();
}

FormWidget::FormWidget(Form& form)
    : m_form(form)
    , m_designed(form.clientSize().width, form.clientSize().height)
{
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(formFactory);
        return true;
    }();
    // The keys go to the form's rules from every window of the program (the
    // error box's OK included): the filter sits on the application, for as
    // long as this window lives.
    new HeldKeys(form, this);
    // A fixed size also tells the window manager that nothing may resize us.
    setFixedSize(m_designed);
}

void FormWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() == m_designed)
        return;
    if (!m_form.allowsResize(event->size().width(), event->size().height()))
        restoreDesignedSize();
}

void FormWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange
        && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        restoreDesignedSize();
}

void FormWidget::restoreDesignedSize()
{
    // Deferred: the window system applies a state change after announcing it,
    // and would otherwise override an immediate resize.
    QMetaObject::invokeMethod(this, [this] {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        if (size() != m_designed)
            resize(m_designed);
    }, Qt::QueuedConnection);
}
