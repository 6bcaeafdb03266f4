// What each button does in each scene, and the reseeds and draws it makes.
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QTest>

namespace {

// Brings a fresh game into the given scene through the game's own procedures.
void enterScene(TForm1& form, int scene)
{
    // Case 1 relies on the started game already being in scene 1, which pressInScene checks; scene
    // 3 needs the choice opened first, scene 5 needs the counter set before OshimaiCommand, and
    // scene 6 is set by assignment with Com1 hidden.
    switch (scene) {
    case 1:
        break;
    case 2:
        form.Koudoustart();
        break;
    case 3:
        form.Koudoustart();
        form.ZikanKeika();
        break;
    case 4:
        form.Oshimaistart();
        break;
    case 5:
        form.Oshimaistart();
        form.oshimaisinkou = 1;
        form.OshimaiCommand();
        break;
    case 6:
        form.Com1->hide();
        form.scene = 6;
        break;
    }
}

} // namespace

class SceneMachineFollowsItsTable : public QObject
{
    Q_OBJECT

private slots:
    // Each row: scene, button 1 to 3, scene after, the random log, the message, and visible
    // captions. Every press reseeds once; only the choice (two reseeds and draws over 3 and 4) and
    // the oshimai press (one draw over 10) draw anything.
    void pressInScene_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("sceneAfter");
        QTest::addColumn<QStringList>("randomLog");
        QTest::addColumn<QString>("message");   // empty: unchanged
        QTest::addColumn<QStringList>("buttons"); // visible captions after

        const QStringList reseedOnly{"reseed"};
        const QStringList activity{"reseed", "reseed", "draw 3 -> 0", "draw 4 -> 0"};
        const QStringList despair{"reseed", "reseed", "draw 10 -> 0"};
        const QStringList next{"つぎへ"};
        const QStringList oshimai{"おしまい", "おしまい", "おしまい"};

        // Pressing Com1 in a fresh story plays its first step; Com2 and Com3 change nothing but
        // the seed.
        QTest::newRow("story Com1") << 1 << 1 << 1 << reseedOnly << "今日から、楽しい高校生活のはじまり！" << next;
        QTest::newRow("story Com2") << 1 << 2 << 1 << reseedOnly << "" << next;
        QTest::newRow("story Com3") << 1 << 3 << 1 << reseedOnly << "" << next;
        QTest::newRow("choice Com1") << 2 << 1 << 3 << activity << "すっごく楽しい！" << next;
        QTest::newRow("choice Com2") << 2 << 2 << 3 << activity << "めちゃくちゃエンジョイしてる！" << next;
        QTest::newRow("choice Com3") << 2 << 3 << 3 << activity << "のんびり、ゆったりすごしちゃった。" << next;
        // Only Com1 leaves the next-week scene, returning to the story with the new week's line.
        QTest::newRow("nextweek Com1") << 3 << 1 << 1 << reseedOnly << "～翌週～" << next;
        QTest::newRow("nextweek Com2") << 3 << 2 << 3 << reseedOnly << "" << next;
        QTest::newRow("nextweek Com3") << 3 << 3 << 3 << reseedOnly << "" << next;
        QTest::newRow("oshimai Com1") << 4 << 1 << 5 << despair << "もうだめだ……生きるの、やめようかな……" << next;
        QTest::newRow("oshimai Com2") << 4 << 2 << 5 << despair << "もうだめだ……生きるの、やめようかな……" << next;
        QTest::newRow("oshimai Com3") << 4 << 3 << 5 << despair << "もうだめだ……生きるの、やめようかな……" << next;
        // つぎへ returns to the oshimai choice, its three buttons all captioned おしまい.
        QTest::newRow("oshimainext Com1") << 5 << 1 << 4 << reseedOnly << "あびび……？" << oshimai;
        QTest::newRow("oshimainext Com2") << 5 << 2 << 5 << reseedOnly << "" << next;
        QTest::newRow("oshimainext Com3") << 5 << 3 << 5 << reseedOnly << "" << next;
        // Scene 6 shows no button and no press leaves it.
        QTest::newRow("ended Com1") << 6 << 1 << 6 << reseedOnly << "" << QStringList{};
        QTest::newRow("ended Com2") << 6 << 2 << 6 << reseedOnly << "" << QStringList{};
        QTest::newRow("ended Com3") << 6 << 3 << 6 << reseedOnly << "" << QStringList{};
    }

    void pressInScene()
    {
        QFETCH(int, scene);
        QFETCH(int, button);
        QFETCH(int, sceneAfter);
        QFETCH(QStringList, randomLog);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);

        StartedGame game;
        TForm1& form = *game.form;
        enterScene(form, scene);
        QCOMPARE(form.scene, scene);
        game.random->clearLog();
        // Two scripted zeros answer both draws the choice makes; other scenes use at most one.
        game.random->script({0, 0});
        const QStringList before = game.snapshot();

        // Hidden buttons cannot be clicked: call their handlers directly.
        PushButton* pressed = QList<PushButton*>{form.Com1, form.Com2, form.Com3}.at(button - 1);
        if (pressed->isVisible())
            game.click(pressed);
        else if (button == 1)
            form.Com1Click(pressed);
        else if (button == 2)
            form.Com2Click(pressed);
        else
            form.Com3Click(pressed);

        QCOMPARE(form.scene, sceneAfter);
        QCOMPARE(game.random->log(), randomLog);
        QStringList captions;
        for (PushButton* visible : game.visibleButtons())
            captions << caption(visible);
        QCOMPARE(captions, buttons);
        if (message.isEmpty())
            QCOMPARE(game.snapshot(), before); // nothing but the seed changed
        else
            QCOMPARE(game.message(), message);
    }

    // playStoryTo(4) leaves the counter at 5; step 5 enters the choice and still counts, while the
    // choice and the next week leave it at 6 and move the Day caption to week 2.
    void storyCounterAdvancesOnEveryStep()
    {
        StartedGame game;
        TForm1& form = *game.form;
        game.playStoryTo(4);
        QCOMPARE(form.sinkou, 5);
        game.click(form.Com1); // step 5 opens the choice and still counts
        QCOMPARE(form.scene, 2);
        QCOMPARE(form.sinkou, 6);
        game.click(form.Com2);
        game.click(form.Com1);
        QCOMPARE(form.sinkou, 6); // the choice and the next week leave it alone
        QCOMPARE(form.scene, 1);
        QCOMPARE(caption(form.Day), QStringLiteral("4月第2週"));
    }

    // With the counter at 43 a step changes only the counter, so the snapshot equals the earlier
    // one with its counter text moved to 44; a counter of 0 becomes 1.
    void aStepOutsideTheScriptOnlyAdvancesTheCounter()
    {
        StartedGame game;
        TForm1& form = *game.form;
        form.sinkou = 43;
        QStringList before = game.snapshot();
        form.Com1Click(form.Com1);
        before.replaceInStrings(QStringLiteral("fields 43 "), QStringLiteral("fields 44 "));
        QCOMPARE(game.snapshot(), before);
        form.sinkou = 0;
        form.Com1Click(form.Com1);
        QCOMPARE(form.sinkou, 1);
    }

    // Procedures called directly, without clicks: ZikanKeika raises the week to 2 and refreshes
    // the mood caption, yet the Day caption waits for the next click.
    void transitionsShowTheirButtons()
    {
        Game game;
        TForm1& form = *game.form;
        game.clickTitle();
        form.Koudoustart();
        QCOMPARE(game.message(), QStringLiteral("どうしようかな？"));
        QCOMPARE(game.visibleButtons().size(), 3);
        QCOMPARE(caption(form.Com3), QStringLiteral("のんきにすごす"));
        QCOMPARE(form.scene, 2);
        form.st1 = 77;
        form.ZikanKeika();
        QCOMPARE(form.week, 2);
        QCOMPARE(caption(form.Day), QStringLiteral("4月第1週")); // changes on the next click
        QCOMPARE(caption(form.Status1), QStringLiteral("たのしさ：77"));
        QCOMPARE(game.visibleButtons(), QList<PushButton*>{form.Com1});
        QCOMPARE(caption(form.Com1), QStringLiteral("つぎへ"));
        QCOMPARE(form.scene, 3);
        form.Oshimaistart();
        QCOMPARE(game.message(), QStringLiteral("あびび……？"));
        QCOMPARE(game.visibleButtons().size(), 3);
        QCOMPARE(caption(form.Com2), QStringLiteral("おしまい"));
        QCOMPARE(form.scene, 4);
    }
};

QTEST_MAIN(SceneMachineFollowsItsTable)
#include "scene_machine_follows_its_table.moc"
