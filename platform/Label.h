#pragma once

#include <QLabel>

// A text label lying transparently over the pictures: drawn top-left, broken
// only at CR LF, never wrapped, cut at its box. With auto-size on it fits its
// box to the text and keeps its left edge.
class Label : public QLabel
{
    Q_OBJECT

public:
    explicit Label(QWidget* parent = nullptr);

    void setAutoSize(bool on);
    // The text exactly as the game set it, CR LF included.
    QString caption() const { return m_caption; }
    // The game's text is UTF-8.
    void setCaption(const char* utf8) { setCaption(QString::fromUtf8(utf8)); }
    void setCaption(const QString& caption);
    // Moves the label up or down, keeping its left edge.
    void setTop(int top) { move(x(), top); }
    // Labels of one reading group are read out together, as name and value,
    // whenever any of them changed (see Announcer).
    QString readingGroup() const { return m_readingGroup; }
    void setReadingGroup(const QString& group) { m_readingGroup = group; }

private:
    // Text goes through setCaption, which breaks lines at CR LF.
    using QLabel::setText;

    QString m_caption;
    QString m_readingGroup;
    bool m_autoSize = false;
};
