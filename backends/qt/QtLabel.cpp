#include "backends/qt/Widgets.h"

LabelWidget::LabelWidget(Label& control, QWidget* parent)
    : QLabel(parent)
    , m_control(control)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
    setAutoFillBackground(false);
    captionChanged();
}

void LabelWidget::captionChanged()
{
    // Qt breaks lines at LF alone; the CR of a CR LF would show as a space.
    QString shown = QString::fromStdString(m_control.caption());
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setText(shown);
}
