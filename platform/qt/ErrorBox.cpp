#include "platform/qt/ErrorBox.h"

#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

namespace {

// Qt lets a message box with an unbreakable line grow to the full width of
// the screen, and its frame then pushes it past the edge. A path may hold a
// folder name of 255 letters; this box stays on the screen whatever it says.
class ErrorBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            keepOnScreen();
        return handled;
    }

private:
    void keepOnScreen()
    {
        const QRect available = screen()->availableGeometry();
        const int frame = qMax(0, frameGeometry().width() - width());
        // A margin on either side, as a box placed by the window system has.
        const int limit = available.width() - frame - 2 * 32;
        if (width() <= limit)
            return;
        setFixedSize(limit, layout()->totalHeightForWidth(limit));
        move(available.left() + (available.width() - limit - frame) / 2, y());
    }
};

} // namespace

void showErrorBox(QWidget* owner, const QString& title, const QString& message)
{
    ErrorBox box(QMessageBox::Critical, title, {}, QMessageBox::Ok, owner);
    // The message names a path, and a path may hold anything: "<u>" or "&amp;"
    // must be shown as they are, not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
