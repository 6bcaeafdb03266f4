#include "backends/qt/ErrorBox.h"

#include "core/ErrorBoxLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTextLayout>

#include <cmath>

namespace {

// The message as it is laid out: left to right whatever it holds, and broken
// at a space where it can be, anywhere in a word where it must, so that no
// character runs past the edge. Each slash is held in place by marks of the
// left-to-right direction, so that folder names in a right-to-left script
// still read in the order of the path.
int layOut(QTextLayout& layout, const QString& text, const QFont& font, int width)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    shown.replace(QLatin1Char('/'), QStringLiteral("\u200E/\u200E"));
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

// The standard message box, with its text laid out by us: Qt lets a line
// with nowhere to break run past the label's edge, where it is cut, and lets
// the box grow past the screen. This box and its OK button always lie within
// the screen; a path too long for it is shortened in its middle, and the whole
// message is then its detailed text, to read and copy.
class ErrorBox : public QMessageBox
{
public:
    ErrorBox(QWidget* owner, const QString& title, const QString& message, const QString& path, const QString& reason)
        : QMessageBox(QMessageBox::Critical, title, {}, QMessageBox::Ok, owner)
        , m_message(message)
        , m_path(path.toStdString())
        , m_reason(reason.toStdString())
    {
        // The message names a path, and a path may hold anything: "<u>" or
        // "&amp;" must be shown as they are, not read as markup.
        setTextFormat(Qt::PlainText);
        setText(message);
        setWindowModality(Qt::ApplicationModal);
        m_label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        m_icon = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        if (m_label)
            m_label->installEventFilter(this);
        fit();
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        // A window manager's frame is known only once it has taken the box,
        // which then moves.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show || event->type() == QEvent::Move)
            fit();
        return handled;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint) {
            paintText();
            return true;
        }
        // The detailed text shown or hidden changes the room left for the message.
        if (watched == m_details && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        return QMessageBox::eventFilter(watched, event);
    }

private:
    int textWidth(const QString& text) const
    {
        const QFontMetrics metrics(m_label->font());
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, metrics.horizontalAdvance(line));
        return widest + 1;
    }

    int widestWord(const QString& text) const
    {
        const QFontMetrics metrics(m_label->font());
        int widest = 0;
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = qMax(widest, metrics.horizontalAdvance(word));
        return widest + 1;
    }

    int textHeight(const QString& text, int width) const
    {
        QTextLayout layout;
        return layOut(layout, text, m_label->font(), width);
    }

    // The box's size with the label at this size.
    QSize boxFor(QSize label)
    {
        const QSize fixed = label.grownBy(m_label->contentsMargins());
        if (m_label->minimumSize() != fixed || m_label->maximumSize() != fixed)
            m_label->setFixedSize(fixed);
        layout()->activate();
        return layout()->totalMinimumSize();
    }

    void fit()
    {
        if (!m_label || m_fitting || !screen())
            return;
        const QScopedValueRollback<bool> fitting(m_fitting, true);
        const QRect screenArea = screen()->availableGeometry();
        // The window manager's frame is known once the box is shown; before, none.
        const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
        const Size margin = errorBoxMargin({screenArea.width(), screenArea.height()});
        const QSize room = screenArea.size() - frame - 2 * QSize(margin.width, margin.height);

        const QString full = m_message;
        // Wider than any row of buttons, so that the label decides the width.
        const int besideLabel = boxFor(QSize(2000, 10)).width() - 2000;
        const int width = errorBoxTextWidth(textWidth(full), widestWord(full), screenArea.width(), room.width(),
                                            besideLabel);
        const int iconHeight = m_icon && m_icon->isVisibleTo(this) ? m_icon->sizeHint().height() : 0;
        const auto boxWith = [&](const QString& text) {
            return boxFor(QSize(width, qMax(textHeight(text, width), iconHeight)));
        };

        const ErrorReport report{full.toStdString(), m_path, m_reason};
        const QString text = QString::fromStdString(fittingErrorMessage(report, [&](const std::string& shown) {
            return boxWith(QString::fromStdString(shown)).height() <= room.height();
        }));
        if (text != this->text()) {
            setText(text);
            if (detailedText().isEmpty()) {
                setDetailedText(full);
                m_details = findChild<QTextEdit*>();
                if (m_details)
                    m_details->installEventFilter(this);
            }
        }
        // On a small screen the detailed text, once shown, gives up lines of
        // its own until the box fits.
        if (m_details && m_details->isVisibleTo(this)) {
            const int excess = boxWith(text).height() - room.height();
            if (excess > 0)
                m_details->setFixedHeight(qMax(m_details->fontMetrics().lineSpacing() * 2, m_details->maximumHeight() - excess));
        }
        const QSize box = boxFor(QSize(width, qMax(textHeight(text, width), iconHeight)));
        if (size() != box || minimumSize() != box || maximumSize() != box)
            setFixedSize(box);
        // The sizes tried above asked for layouts of their own; this is the last.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);

        // Wholly on the screen, frame and all.
        const QRect outer(pos(), box + frame);
        const int x = qBound(screenArea.left(), outer.x(), qMax(screenArea.left(), screenArea.right() + 1 - outer.width()));
        const int y = qBound(screenArea.top(), outer.y(), qMax(screenArea.top(), screenArea.bottom() + 1 - outer.height()));
        if (isVisible() && QPoint(x, y) != pos())
            move(x, y);
    }

    void paintText()
    {
        QPainter painter(m_label);
        const QRect area = m_label->contentsRect();
        QTextLayout layout;
        const int height = layOut(layout, m_label->text(), m_label->font(), area.width());
        painter.setPen(m_label->palette().color(m_label->foregroundRole()));
        // Beside a taller icon the text stands in the middle, as Qt's does.
        layout.draw(&painter, QPointF(area.left(), area.top() + qMax(0, (area.height() - height) / 2)));
    }

    QString m_message;
    std::string m_path;
    std::string m_reason;
    QLabel* m_label = nullptr;
    QLabel* m_icon = nullptr;
    QPointer<QTextEdit> m_details;
    bool m_fitting = false;
};

} // namespace

void showErrorBox(QWidget* owner, const QString& title, const ErrorReport& report)
{
    ErrorBox box(owner, title, QString::fromStdString(report.message), QString::fromStdString(report.shownPath),
                 QString::fromStdString(report.reason));
    box.exec();
}
