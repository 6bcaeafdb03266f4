#include "platform/Image.h"

#include "platform/PictureFile.h"

#include <QMouseEvent>
#include <QPainter>

Image::Image(QWidget* parent)
    : QWidget(parent)
{
}

void Image::setPicture(const QImage& picture)
{
    m_picture = picture;
    // What the picture shows, for screen readers; kept in the file itself.
    setAccessibleDescription(picture.text(QStringLiteral("Description")));
    // A picture that covers the whole control hides what lies beneath it, so
    // Qt need not paint that.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 !picture.hasAlphaChannel() && QRect(QPoint(0, 0), picture.size()).contains(rect()));
    update();
}

void Image::loadFromFile(const QString& path)
{
    setPicture(loadPictureFile(path));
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
    if (click)
        emit clicked();
}

void Image::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on a picture is one click: its second half does nothing.
    m_pressed = false;
    event->accept();
}
