#include "backends/qt/QtPlatform.h"
#include "backends/qt/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {

// A picture that answers clicks offers the press action, so a screen reader
// user can do what a mouse click does.
class ImageAccessible : public QAccessibleWidget
{
public:
    explicit ImageAccessible(ImageWidget* image)
        : QAccessibleWidget(image)
    {
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (image()->control().answersClicks())
            names << pressAction();
        return names;
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && image()->control().answersClicks())
            image()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        // Enter and Space press a picture that holds the focus.
        if (actionName == pressAction())
            return image()->control().answersClicks() ? QStringList{QStringLiteral("Return"), QStringLiteral("space")}
                                                      : QStringList{};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    ImageWidget* image() const { return static_cast<ImageWidget*>(widget()); }
};

QAccessibleInterface* imageFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ImageWidget") && object && object->isWidgetType())
        return new ImageAccessible(static_cast<ImageWidget*>(object));
    return nullptr;
}

} // namespace

ImageWidget::ImageWidget(Image& control, QWidget* parent)
    : QWidget(parent)
    , m_control(control)
{
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(imageFactory);
        return true;
    }();
    pictureChanged();
}

void ImageWidget::pictureChanged()
{
    const SharedPicture& picture = m_control.picture();
    m_shown = toQImage(picture);
    setAccessibleDescription(QString::fromStdString(m_control.accessibleDescription()));
    // A picture that covers the whole control hides what lies beneath it, so
    // Qt need not paint that.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 picture->opaque && QRect(QPoint(0, 0), m_shown.size()).contains(rect()));
    update();
}

bool ImageWidget::event(QEvent* event)
{
    // Tab and any other key that reaches it show where the focus is.
    if (event->type() == QEvent::KeyPress)
        showFocus(true);
    return QWidget::event(event);
}

void ImageWidget::focusInEvent(QFocusEvent* event)
{
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        showFocus(true);
    QWidget::focusInEvent(event);
}

void ImageWidget::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void ImageWidget::showFocus(bool shown)
{
    if (m_focusShown == shown)
        return;
    m_focusShown = shown;
    update();
}

void ImageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_shown.isNull())
        painter.drawImage(QPoint(0, 0), m_shown);
    if (m_focusShown && hasFocus()) {
        // An outline in the highlight colour, inside the picture's edge, as
        // the style marks a focused button; the style's own focus frame fills
        // its whole box, which over a picture would tint all of it.
        QPen outline(palette().color(QPalette::Highlight), 2);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 3, 3);
    }
}

void ImageWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        formOf(m_control).mouse().down(m_control, 1);
    event->accept();
}

void ImageWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        formOf(m_control).mouse().up(rect().contains(event->position().toPoint()) ? &m_control : nullptr);
}

void ImageWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        formOf(m_control).mouse().down(m_control, 2);
    event->accept();
}
