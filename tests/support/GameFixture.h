#pragma once

#include "backends/qt/QtPlatform.h"
#include "shell/Unit1.h"
#include "support/ErrorBoxWatcher.h"
#include "support/ScriptedRandom.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A left click in the middle of a control, as the player makes it.
void click(const Control* control);
// A label's or button's text, as the game set it.
QString caption(const Label* label);
QString caption(const PushButton* button);
// The widget that shows a control.
inline QWidget* widget(const Control* control) { return nativeWidget(*control); }
// The picture a control shows, as Qt draws it.
QImage shownPicture(const Image* image);

// A working folder of the tests' own, holding a copy of the game's pictures
// in files/, made the process's working folder while it lives.
class PlayFolder
{
public:
    explicit PlayFolder(bool withFiles = true);
    ~PlayFolder();

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }
    void copyFiles() const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The real main window with a scripted random source, shown offscreen.
struct Game
{
    Game();

    // Declared first, so it outlives the window.
    UnexpectedErrorBox unexpectedBox;
    std::unique_ptr<TForm1> form;
    ScriptedRandom* random;

    // A left click in the middle of a control, as the player makes it.
    void click(const Control* control) const;
    void clickTitle() const;
    // Presses Com1 until the story has played up to step n (sinkou == n + 1),
    // choosing the first activity at each choice.
    void playStoryTo(int step) const;
    // The visible buttons, in tab order.
    QList<PushButton*> visibleButtons() const;
    QString message() const;
    // Everything a click can change: the fields, the texts, the buttons, the
    // picture and the message's place. Equal snapshots mean nothing changed.
    QStringList snapshot() const;
};

// A game past its title click, playing in a working folder of its own that
// holds the pictures (or none, with withFiles false).
struct StartedGame : Game
{
    explicit StartedGame(bool withFiles = true);

    PlayFolder folder;
};
