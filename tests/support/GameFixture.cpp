/*
 * Adapts the shared game fixture and play folder to Qt's types: paths and texts come back as
 * QStrings, and each click is a real left mouse click that QTest sends to the centre of the
 * control's native widget. Game hands the shared fixture the Qt window factory and this file's
 * click, so clicks the fixture makes itself take the same path as a test's.
 */
#include "support/GameFixture.h"

#include "core/Application.h"

#include <QDir>
#include <QFile>
#include <QTest>

QString QtPlayFolder::path() const
{
    return QFile::decodeName(PlayFolder::path().native().c_str());
}

QString QtPlayFolder::file(const QString& relative) const
{
    return QDir(path()).filePath(relative);
}

void click(const Control* control)
{
    QWidget* widget = nativeWidget(*control);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

QString caption(const Label* label)
{
    return QString::fromStdString(label->caption());
}

QString caption(const PushButton* button)
{
    return QString::fromStdString(button->caption());
}

QImage shownPicture(const Image* image)
{
    return toQImage(image->picture()).copy();
}

QStringList qtStrings(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

Game::Game()
    : GameFixture(makeWindowPeer, [](const Control& control) { ::click(&control); })
{
}

QList<PushButton*> Game::visibleButtons() const
{
    const std::vector<PushButton*> visible = GameFixture::visibleButtons();
    return QList<PushButton*>(visible.begin(), visible.end());
}

QString Game::message() const
{
    return QString::fromStdString(GameFixture::message());
}

StartedGame::StartedGame(bool withFiles)
    : folder(withFiles)
{
    // This runs after the Game base and then folder are built, so the working folder exists before
    // the title is clicked.
    clickTitle();
}
