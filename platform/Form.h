#pragma once

#include <QWidget>

#include <functional>

// A main window of fixed client size whose every size change is put to a
// resize query first. A refused change is undone, whatever asked for it.
class Form : public QWidget
{
    Q_OBJECT

public:
    Form(int clientWidth, int clientHeight, QWidget* parent = nullptr);

    // Sender, proposed width and height, and whether to allow the change.
    std::function<void(QObject*, int&, int&, bool&)> canResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restoreDesignedSize();

    QSize m_designed;
};
