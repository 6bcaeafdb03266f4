// What a screen reader is told after each press: one notification with what
// the player now sees changed, in reading order.
#include "platform/Announcer.h"
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/ErrorBoxWatcher.h"
#include "support/GameFixture.h"
#include "support/NotificationListener.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace {

// 0 is the title picture, 1 to 3 the buttons.
void press(const Game& game, int control)
{
    const TForm1& form = *game.form;
    QWidget* const controls[] = {form.Title, form.Com1, form.Com2, form.Com3};
    game.click(controls[control]);
}

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class ScreenReaderHearsWhatChanged : public QObject
{
    Q_OBJECT

private slots:
    void spokenLinesPauseAtLineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("one line") << "今日から！" << "今日から！";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("break after no pause") << "ために\r\nあせらない" << "ために、あせらない";
        QTest::newRow("break after a comma") << "つなげて、\r\nずーっと" << "つなげて、 ずーっと";
        QTest::newRow("three lines") << "とたん、\r\nなくなっちゃった……\r\nどうして" << "とたん、 なくなっちゃった…… どうして";
        QTest::newRow("LF alone is no break") << "a\nb" << "a\nb";
    }

    void spokenLinesPauseAtLineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(spokenLines(text), spoken);
    }

    // Each row: the story step the title click is followed by (0: the title
    // is still up), the presses made then (buttons 1 to 3), the fields set
    // after them, the draws of the press under test, the control it presses
    // (0 is the title), and the one notification that must follow.
    void pressIsAnnouncedOnce_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("scene");
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("oshimaisinkou");
        QTest::addColumn<int>("moods");
        QTest::addColumn<QList<int>>("draws");
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("heard");

        const QList<int> none;
        QTest::newRow("title click: the whole screen appears")
            << 0 << none << -1 << -1 << -1 << -1 << none << 0
            << "笑顔で手をふるポコ。4月第1週。わたし、ポコ！ たのしさ 30、げんきど 30、まえむき 30、ハッピー 30";
        QTest::newRow("story line")
            << 1 << none << -1 << -1 << -1 << -1 << none << 1
            << "今日から、楽しい高校生活のはじまり！";
        QTest::newRow("two text lines, the first without a pause")
            << 38 << none << -1 << -1 << -1 << -1 << none << 1
            << "もう、人生を充実させるために、あせらなくてもいいんだ……";
        QTest::newRow("three text lines")
            << 23 << none << -1 << -1 << -1 << -1 << none << 1
            << "5月になったとたん、 なにもやる気がなくなっちゃった…… どうしてなのーっ！？";
        QTest::newRow("activity choice opens")
            << 5 << none << -1 << -1 << -1 << -1 << none << 1
            << "どうしようかな？ たのしむ、エンジョイ、のんきにすごす";
        // Picture 2 of 3, reaction 1 of 4 of エンジョイ: +16 and +30.
        QTest::newRow("activity: picture, reaction, all four moods")
            << 5 << QList<int>{1} << -1 << -1 << -1 << -1 << QList<int>{1, 0} << 2
            << "こぶしをにぎって元気いっぱいのポコ。めちゃくちゃエンジョイしてる！ たのしさ 30、げんきど 46、まえむき 60、ハッピー 30";
        // After that activity the same heroine is drawn again: nothing to say
        // about the picture. たのしむ, reaction 4 of 4: +68 and +9.
        QTest::newRow("activity showing the picture already there")
            << 5 << QList<int>{1, 2} << 2 << -1 << -1 << -1 << QList<int>{1, 3} << 1
            << "テンション、上がってきたー！ たのしさ 98、げんきど 55、まえむき 60、ハッピー 30";
        QTest::newRow("next week")
            << 1 << none << 3 << 2 << -1 << -1 << none << 1
            << "4月第2週。～翌週～";
        QTest::newRow("collapse")
            << 22 << none << -1 << -1 << -1 << 62 << none << 1
            << "ショックを受けて、へなへなと倒れこむポコ。ぎゃあああああああああああーっ！！？？ たのしさ 1、げんきど 1、まえむき 1、ハッピー 1";
        QTest::newRow("oshimai choice opens")
            << 29 << none << -1 << -1 << -1 << -1 << none << 1
            << "あびび……？ おしまい、おしまい、おしまい";
        // Despair line 7 of 10: -2, -1, -3 from 1 each. The choice closing is
        // not worth a word.
        QTest::newRow("despair with negative moods")
            << 29 << QList<int>{1} << -1 << -1 << 1 << 1 << QList<int>{6} << 3
            << "わたしの人生なんて、最初から無価値だった…… 今までの楽しさは、狂った幻覚だったんだ…… たのしさ -1、げんきど 0、まえむき -2、ハッピー 1";
        QTest::newRow("week decaying")
            << 1 << none << 5 << 6 << -1 << -1 << none << 1
            << "5月第?週。あびび……？ おしまい、おしまい、おしまい";
        QTest::newRow("resignation")
            << 29 << QList<int>{1} << -1 << -1 << 21 << -1 << none << 2
            << "もういいや……ぜんぶ、完全におしまいにしちゃおう。";
        QTest::newRow("new picture and a line")
            << 30 << none << -1 << -1 << -1 << -1 << none << 1
            << "だれもいないポコの部屋。『人の子よ……わたしの声が聞こえますか……』";
        QTest::newRow("the end: the picture, the message gone")
            << 42 << none << -1 << -1 << -1 << -1 << none << 1
            << "光につつまれた空を見上げるポコのうしろ姿";
        QTest::newRow("a press that shows nothing new")
            << 43 << none << -1 << -1 << -1 << -1 << none << 1
            << "変化なし";
    }

    void pressIsAnnouncedOnce()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, before);
        QFETCH(int, scene);
        QFETCH(int, week);
        QFETCH(int, oshimaisinkou);
        QFETCH(int, moods);
        QFETCH(QList<int>, draws);
        QFETCH(int, control);
        QFETCH(QString, heard);

        PlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        NotificationListener listener(&form);
        if (start > 0) {
            game.clickTitle();
            form.sinkou = start;
        }
        // An activity among the presses before gets picture 2 and reaction 1.
        game.random->script({1, 0});
        for (int earlier : before)
            press(game, earlier);
        QCOMPARE(listener.heard().size(), before.size() + (start > 0 ? 1 : 0));

        if (scene > 0)
            form.scene = scene;
        if (week > 0)
            form.week = week;
        if (oshimaisinkou > 0)
            form.oshimaisinkou = oshimaisinkou;
        if (moods >= 0)
            form.st1 = form.st2 = form.st3 = form.st4 = moods;
        game.random->script(draws);
        listener.clear();

        press(game, control);
        QCOMPARE(listener.heard(), QStringList{heard});
        QCOMPARE(Announcer::of(&form)->lastAnnouncement(), heard);
    }

    // A failed step's error box is all the player is told; once the picture
    // is back, the same press tells exactly what it shows.
    void failedLoadSaysNothing_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("heardOnceBack");
        QTest::newRow("activity")
            << 5 << QList<int>{1} << 2
            << "目をかがやかせて大よろこびのポコ。めちゃくちゃエンジョイしてる！ たのしさ 30、げんきど 46、まえむき 60、ハッピー 30";
        QTest::newRow("collapse, which moved the message before failing")
            << 22 << QList<int>{} << 1
            << "ショックを受けて、へなへなと倒れこむポコ。ぎゃあああああああああああーっ！！？？ たのしさ 1、げんきど 1、まえむき 1、ハッピー 1";
    }

    void failedLoadSaysNothing()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, before);
        QFETCH(int, control);
        QFETCH(QString, heardOnceBack);

        PlayFolder folder(false);
        Game game;
        TForm1& form = *game.form;
        NotificationListener listener(&form);
        game.clickTitle();
        form.sinkou = start;
        for (int earlier : before)
            press(game, earlier);
        listener.clear();
        game.random->script({0, 0});
        {
            ErrorBoxWatcher watcher;
            press(game, control);
            QCOMPARE(watcher.seen(), 1);
        }
        QCOMPARE(listener.heard(), QStringList{});

        // Picture 1 of 3 and reaction 1 of 4 for the activity.
        folder.copyFiles();
        game.random->script({0, 0});
        press(game, control);
        QCOMPARE(listener.heard(), QStringList{heardOnceBack});
    }

    void titleTellsHowToStartAndOffersPress()
    {
        Game game;
        TForm1& form = *game.form;
        NotificationListener listener(&form);
        QAccessibleInterface* title = accessible(form.Title);
        QVERIFY(title);
        QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Wenderlow タイトル画面。クリックではじめる"));
        QVERIFY(title->actionInterface());
        QVERIFY(title->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(title->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
        // The picture beneath answers no clicks, so it offers no press.
        QAccessibleInterface* picture = accessible(form.Image1);
        QVERIFY(!picture->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        // Keys do nothing on the title, even with the keyboard focus there.
        QApplication::setActiveWindow(&form);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Title));
        const QStringList before = game.snapshot();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Tab})
            QTest::keyClick(form.Title, key);
        QCOMPARE(game.snapshot(), before);
        QCOMPARE(listener.heard(), QStringList{});

        // The press action is the click.
        title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!form.Title->isVisible());
        QVERIFY(form.Com1->isVisible());
        QCOMPARE(form.sinkou, 1);
        QCOMPARE(listener.heard(),
                 QStringList{"笑顔で手をふるポコ。4月第1週。わたし、ポコ！ たのしさ 30、げんきど 30、まえむき 30、ハッピー 30"});
        // The keyboard goes to no button yet, as after a mouse click.
        QVERIFY(!qobject_cast<PushButton*>(QApplication::focusWidget()));

        // A hidden title does nothing when pressed.
        const QStringList started = game.snapshot();
        title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(game.snapshot(), started);
        QCOMPARE(listener.heard().size(), 1);
    }

    void windowIsAFrameNamedByItsCaption()
    {
        Game game;
        QAccessibleInterface* window = accessible(game.form.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Wenderlow"));
    }

    void announcerIsANotificationWithoutArea()
    {
        Game game;
        Announcer* announcer = Announcer::of(game.form.get());
        QVERIFY(announcer);
        QVERIFY(announcer->geometry().isEmpty());
        QAccessibleInterface* notification = accessible(announcer);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QVERIFY(notification->rect().isEmpty());
        QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);
    }

    // Only presses are announced: the refused resize is no press.
    void resizeQuerySaysNothing()
    {
        Game game;
        NotificationListener listener(game.form.get());
        game.clickTitle();
        listener.clear();
        int width = 600, height = 400;
        bool allow = true;
        game.form->canResize(game.form.get(), width, height, allow);
        QVERIFY(!allow);
        QCOMPARE(listener.heard(), QStringList{});
    }

    // Over a whole game every press is heard once, with the new line and the
    // new week whenever they changed.
    void everyPressOfAPlayThroughIsHeard()
    {
        PlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        NotificationListener listener(&form);
        game.clickTitle();
        int presses = 0;
        while (form.scene != 6 && presses < 200) {
            const QString message = caption(form.Message);
            const QString day = caption(form.Day);
            const QList<PushButton*> buttons = game.visibleButtons();
            game.click(buttons.at(presses % buttons.size()));
            ++presses;
            const QString where = QStringLiteral("press %1").arg(presses);
            QVERIFY2(listener.heard().size() == presses + 1, qPrintable(where));
            const QString heard = listener.last();
            QVERIFY2(heard != Announcer::nothingNew, qPrintable(where));
            if (caption(form.Message) != message)
                QVERIFY2(heard.contains(spokenLines(caption(form.Message))), qPrintable(where + ": " + heard));
            if (caption(form.Day) != day)
                QVERIFY2(heard.startsWith(caption(form.Day)), qPrintable(where + ": " + heard));
        }
        QCOMPARE(presses, 91);
    }
};

QTEST_MAIN(ScreenReaderHearsWhatChanged)
#include "screen_reader_hears_what_changed.moc"
