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
    void setCaption(const QString& caption);
    // Labels of one reading group are read out together, as name and value,
    // whenever any of them changed (see Announcer).
    QString readingGroup() const { return m_readingGroup; }
    void setReadingGroup(const QString& group) { m_readingGroup = group; }

private:
    QString m_caption;
    QString m_readingGroup;
    bool m_autoSize = false;
};
