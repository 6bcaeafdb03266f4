#pragma once

// The Qt widgets behind a Form and its controls. Each shows what its neutral
// control holds and hands the player's input back to it.
#include "core/Controls.h"
#include "core/Form.h"
#include "core/pictures/Picture.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// The main window: fixed client size; every size change is put to the form's
// resize query, and a refused one is undone, whatever asked for it.
class FormWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FormWidget(Form& form);
    Form& form() const { return m_form; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restoreDesignedSize();

    Form& m_form;
    QSize m_designed;
};

// A picture control; it hands the mouse's presses and releases on it to the
// form's rules (core/Mouse.h).
// One that holds the focus shows it once the keyboard has been used there.
class ImageWidget : public QWidget
{
    Q_OBJECT

public:
    ImageWidget(Image& control, QWidget* parent);
    Image& control() const { return m_control; }
    // What a click of the mouse does, for assistive technology's press action.
    void click() { m_control.press(); }
    void pictureChanged();
    // A key was used on it: its focus shows from now on.
    void keyUsed() { showFocus(true); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void showFocus(bool shown);

    Image& m_control;
    QImage m_shown; // holds the control's picture, whose pixels it draws
    bool m_focusShown = false;
};

class LabelWidget : public QLabel
{
    Q_OBJECT

public:
    LabelWidget(Label& control, QWidget* parent);
    Label& control() const { return m_control; }
    void captionChanged();

private:
    Label& m_control;
};

// A push button as the game expects one in a plain window: the form's rules
// say which presses of the mouse it takes (core/Mouse.h) and what Enter and
// Space do on it (HeldKeys), and a hidden one takes no input.
class ButtonWidget : public QPushButton
{
    Q_OBJECT

public:
    ButtonWidget(PushButton& control, QWidget* parent);
    PushButton& control() const { return m_control; }

protected:
    bool event(QEvent* event) override;
    // Left presses go to the form's mouse rules first (core/Mouse.h).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    PushButton& m_control;
};

// Speaks the form's announcements: a notification whose name is the text,
// shown each time. It has no area of its own, so a review of the screen does
// not list the text twice.
class AnnouncerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AnnouncerWidget(QWidget* window);
    void announce(const QString& text);
};
