#pragma once

#include <QPushButton>

// A push button as the game expects one to behave in a plain window:
// Enter and Space press it when it has the focus, and a double click counts
// as two presses only when both clicks landed on it.
class PushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit PushButton(QWidget* parent = nullptr);

    // The game's text is UTF-8.
    void setCaption(const char* utf8) { setText(QString::fromUtf8(utf8)); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Whether the first click of a double click reached this button; when the
    // button appeared under the pointer in between, the second one must not
    // press it.
    bool m_ownsPress = false;
};
