#pragma once

// The shared test support (tests/shared) as the Qt suites use it: paths and
// texts as QStrings, and clicks as Qt's test input makes them.

#include "backends/qt/QtPlatform.h"
#include "shared/GameFixture.h"
#include "shared/PlayFolder.h"
#include "support/ErrorBoxWatcher.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// A left click in the middle of a control, as the player makes it.
void click(const Control* control);
// A label's or button's text, as the game set it.
QString caption(const Label* label);
QString caption(const PushButton* button);
// The widget that shows a control.
inline QWidget* widget(const Control* control) { return nativeWidget(*control); }
// The picture a control shows, as Qt draws it.
QImage shownPicture(const Image* image);
QStringList qtStrings(const std::vector<std::string>& texts);

// The shared play folder, its paths spelt as Qt spells them.
class QtPlayFolder : public PlayFolder
{
public:
    using PlayFolder::PlayFolder;

    QString path() const;
    QString file(const QString& relative) const;
};

struct UnexpectedBoxFirst
{
    // A base of its own, so that it outlives the window.
    UnexpectedErrorBox unexpectedBox;
};

// The shared game fixture over the Qt window, shown offscreen, with what it
// reads in Qt's types.
struct Game : UnexpectedBoxFirst, GameFixture
{
    Game();

    QList<PushButton*> visibleButtons() const;
    QString message() const;
    QStringList snapshot() const { return qtStrings(GameFixture::snapshot()); }
};

// A game past its title click, playing in a working folder of its own that
// holds the pictures (or none, with withFiles false).
struct StartedGame : Game
{
    explicit StartedGame(bool withFiles = true);

    QtPlayFolder folder;
};
