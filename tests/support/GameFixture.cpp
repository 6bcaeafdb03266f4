#include "core/Application.h"
#include "support/GameFixture.h"

#include "backends/qt/QtPlatform.h"

#include <QDir>
#include <QFile>
#include <QTest>

PlayFolder::PlayFolder(bool withFiles)
    : m_previous(QDir::currentPath())
{
    if (withFiles)
        copyFiles();
    QDir::setCurrent(m_dir.path());
}

PlayFolder::~PlayFolder()
{
    QDir::setCurrent(m_previous);
}

void PlayFolder::copyFiles() const
{
    QDir(m_dir.path()).mkpath(QStringLiteral("files"));
    const QDir source(QStringLiteral(WENDERLOW_FILES_DIR));
    for (const QString& name : source.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const QString target = m_dir.filePath(QStringLiteral("files/") + name);
        QFile::remove(target);
        QFile::copy(source.filePath(name), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

Game::Game()
{
    auto source = std::make_unique<ScriptedRandom>();
    random = source.get();
    random->cycleWhenEmpty(true);
    form = std::make_unique<TForm1>(makeWindowPeer, std::move(source));
    form->show();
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

void Game::click(const Control* control) const
{
    ::click(control);
}

void Game::clickTitle() const
{
    click(form->Title);
}

void Game::playStoryTo(int step) const
{
    // A whole game is 91 presses; more means the game is stuck.
    for (int presses = 0; presses < 200 && form->sinkou <= step && form->scene != 6; ++presses)
        click(form->Com1);
}

QList<PushButton*> Game::visibleButtons() const
{
    QList<PushButton*> visible;
    for (PushButton* button : {form->Com1, form->Com2, form->Com3}) {
        if (button->isVisible())
            visible << button;
    }
    return visible;
}

QString Game::message() const
{
    return caption(form->Message);
}

QStringList Game::snapshot() const
{
    const TForm1& f = *form;
    QStringList state;
    state << QStringLiteral("fields %1 %2 %3 %4 %5 %6 %7 %8")
                 .arg(f.sinkou).arg(f.week).arg(f.scene).arg(f.oshimaisinkou)
                 .arg(f.st1).arg(f.st2).arg(f.st3).arg(f.st4);
    for (const Label* label : {f.Day, f.Message, f.Status1, f.Status2, f.Status3, f.Status4})
        state << QString::fromStdString(label->caption()) + QStringLiteral(" @%1,%2").arg(label->left()).arg(label->top());
    for (const PushButton* button : {f.Com1, f.Com2, f.Com3})
        state << QString::fromStdString(button->caption()) + (button->isVisible() ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
    state << QStringLiteral("title %1").arg(f.Title->isVisible());
    state << QStringLiteral("picture %1").arg(reinterpret_cast<quintptr>(f.Image1->picture().get()));
    return state;
}

StartedGame::StartedGame(bool withFiles)
    : folder(withFiles)
{
    clickTitle();
}
