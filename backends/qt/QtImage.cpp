#include "backends/qt/QtPlatform.h"
#include "backends/qt/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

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
        // Only the mouse clicks a picture.
        if (actionName == pressAction())
            return {};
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
    setAccessibleDescription(QString::fromStdString(picture->description));
    // A picture that covers the whole control hides what lies beneath it, so
    // Qt need not paint that.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 picture->opaque && QRect(QPoint(0, 0), m_shown.size()).contains(rect()));
    update();
}

void ImageWidget::paintEvent(QPaintEvent*)
{
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_shown);
}

void ImageWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ImageWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        m_control.press();
}

void ImageWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on a picture is one click: its second half does nothing.
    m_pressed = false;
    event->accept();
}
