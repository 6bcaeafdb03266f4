#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

// Tells a screen reader, in one notification at the end of each handler, what
// the player now sees that was not there before: a new picture's description,
// changed label texts, and the captions of a choice that opened. Screen
// readers ignore a label's text change, and a focused button's new caption
// reaches them as an object they cannot speak, so without this a blind player
// hears nothing of the story.
//
// The announcer reads the window's own controls (Image, Label, PushButton)
// in their creation order, which is the order a sighted player reads them in:
// picture, labels, then buttons. It has no area of its own, so a review of
// the screen does not list the text twice.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    // What it says when a press showed nothing new.
    static const QString nothingNew;

    // Create it after the window's controls: what they show then counts as
    // already seen.
    explicit Announcer(QWidget* window);

    // The window's announcer, or nullptr when it has none.
    static Announcer* of(QWidget* window);

    // A control of the window was pressed by the player (mouse, keyboard or an
    // assistive technology's action).
    static void notePress(QWidget* control);
    // A handler of window ended: announce what changed since the last time.
    static void handlerEnded(QWidget* window);
    // A handler of window failed: its error box tells the player, so what it
    // changed is taken as seen without a word.
    static void handlerFailed(QWidget* window);

    // The text of the last notification ("" before the first).
    QString lastAnnouncement() const { return accessibleName(); }

signals:
    // Sent with each notification, once its text is the accessible name.
    void announced(const QString& text);

private:
    // What each control or group of controls says, in reading order; a
    // control that is hidden or covered by a picture says "". The first of
    // each pair names the control or group.
    QList<QPair<QString, QString>> view() const;
    void announce(const QString& text);
    void report();
    void forget();

    QList<QPair<QString, QString>> m_seen;
    bool m_pressed = false;
};

// A text as it is read aloud: each CR LF becomes a pause.
QString spokenLines(const QString& text);
