#pragma once

#include <QImage>
#include <QWidget>

// A picture control: shows its picture at natural size from the top-left
// corner, neither stretched nor centred, and reports a click (press and
// release inside it).
class Image : public QWidget
{
    Q_OBJECT

public:
    explicit Image(QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);
    // Reads the picture file at path (see loadPictureFile) and shows it, with
    // its description for screen readers. Throws PictureError on failure,
    // keeping the picture shown before.
    void loadFromFile(const char* path);
    // Whether something answers its clicks.
    bool answersClicks() const;
    // What a click of the mouse does, for assistive technology's press
    // action; nothing while the picture is hidden.
    void click();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    bool m_pressed = false;
};
