#include "platform/Image.h"

#include "platform/Announcer.h"
#include "platform/PictureFile.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A picture that answers clicks offers the press action, so a screen reader
// user can do what a mouse click does.
class ImageAccessible : public QAccessibleWidget
{
public:
    explicit ImageAccessible(Image* image)
        : QAccessibleWidget(image)
    {
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (image()->answersClicks())
            names << pressAction();
        return names;
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && image()->answersClicks())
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
    Image* image() const { return static_cast<Image*>(widget()); }
};

QAccessibleInterface* imageFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("Image") && object && object->isWidgetType())
        return new ImageAccessible(static_cast<Image*>(object));
    return nullptr;
}

} // namespace

Image::Image(QWidget* parent)
    : QWidget(parent)
{
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(imageFactory);
        return true;
    }();
}

bool Image::answersClicks() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&Image::clicked));
}

void Image::click()
{
    if (!isVisible() || !isEnabled())
        return;
    Announcer::notePress(this);
    emit clicked();
}

void Image::setPicture(const QImage& picture)
{
    // Converted once here into the form the raster painter draws straight
    // from memory: an 8-bit palette picture, as the embedded ones are, costs
    // about fifteen times as much on every paint.
    const bool opaque = !picture.hasAlphaChannel();
    m_picture = picture.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // What the picture shows, for screen readers; kept in the file itself.
    setAccessibleDescription(picture.text(QStringLiteral("Description")));
    // A picture that covers the whole control hides what lies beneath it, so
    // Qt need not paint that.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque && QRect(QPoint(0, 0), picture.size()).contains(rect()));
    update();
}

void Image::loadFromFile(const char* path)
{
    setPicture(loadPictureFile(QString::fromUtf8(path)));
}

void Image::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_picture);
}

void Image::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void Image::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) {
        Announcer::notePress(this);
        emit clicked();
    }
}

void Image::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on a picture is one click: its second half does nothing.
    m_pressed = false;
    event->accept();
}
