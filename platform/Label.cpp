#include "platform/Label.h"

Label::Label(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
    setAutoFillBackground(false);
}

void Label::setAutoSize(bool on)
{
    m_autoSize = on;
    if (m_autoSize)
        adjustSize();
}

void Label::setCaption(const QString& caption)
{
    m_caption = caption;
    // Qt breaks lines at LF alone; the CR of a CR LF would show as a space.
    QString shown = caption;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setText(shown);
    if (m_autoSize)
        adjustSize();
}
