// The weekly activities: picture, reaction, mood values, a week passes.
#include "game/ActivityTables.h"
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QTest>

// Drives the weekly activity handlers through the game fixtures, with the random source scripted
// so that each picture draw and reaction draw is fixed and every mood sum can be checked exactly.
class ActivitiesRaiseMoods : public QObject
{
    Q_OBJECT

private slots:
    // Twelve rows, one for each activity and reaction draw r. Each activity raises two adjacent
    // moods from 30, starting at firstMood; for example, エンジョイ with r=2 gives {30, 48, 110, 30}.
    void reactionFollowsTheDraw_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("draw");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("moods"); // st1..st4 after the press

        // The amounts as the game's design gives them, left column first.
        const struct {
            const char* name;
            int button;
            // A reference into the game's own table, so the expected line is the reaction text
            // stored for draw r.
            const Activity& table;
            int amounts[4][2];
            int firstMood; // 0-based index of the left column's value
        } tables[] = {
            {"たのしむ", 1, activity::tanoshimu, {{20, 10}, {32, 25}, {45, 12}, {68, 9}}, 0},
            {"エンジョイ", 2, activity::enjoy, {{16, 30}, {38, 51}, {18, 80}, {38, 23}}, 1},
            {"のんきにすごす", 3, activity::nonki, {{1, 10}, {13, 42}, {8, 64}, {14, 122}}, 2},
        };
        for (const auto& table : tables) {
            for (int r = 0; r < 4; ++r) {
                QList<int> moods{30, 30, 30, 30};
                moods[table.firstMood] += table.amounts[r][0];
                moods[table.firstMood + 1] += table.amounts[r][1];
                QTest::addRow("%s r=%d", table.name, r)
                    << table.button << r << QString::fromUtf8(table.table.reactions[r].line) << moods;
            }
        }
    }

    void reactionFollowsTheDraw()
    {
        QFETCH(int, button);
        QFETCH(int, draw);
        QFETCH(QString, line);
        QFETCH(QList<int>, moods);
        StartedGame game;
        TForm1& form = *game.form;
        // Koudoustart opens the choice. Clearing the log only after it leaves just what the press
        // itself does.
        form.Koudoustart();
        game.random->clearLog();
        // The first scripted value answers the three-way picture draw (2, so poko3). The second
        // answers the four-way reaction draw.
        game.random->script({2, draw});
        game.click(QList<PushButton*>{form.Com1, form.Com2, form.Com3}.at(button - 1));

        QCOMPARE(game.message(), line);
        QCOMPARE((QList<int>{form.st1, form.st2, form.st3, form.st4}), moods);
        // The handler's reseed, then PokoImageChange's; the reaction follows
        // the picture draw without a reseed of its own.
        QCOMPARE(game.random->log(), (QStringList{"reseed", "reseed", "draw 3 -> 2", QStringLiteral("draw 4 -> %1").arg(draw)}));
        // Both sides are converted to RGB32, so only the pixels are compared, not how each image
        // is stored.
        QCOMPARE(form.Image1->picture().convertToFormat(QImage::Format_RGB32),
                 QImage("files/poko3.png").convertToFormat(QImage::Format_RGB32));
        // All four labels are rewritten, a week passes, only つぎへ is left.
        QCOMPARE(caption(form.Status1), QStringLiteral("たのしさ：%1").arg(moods[0]));
        QCOMPARE(caption(form.Status2), QStringLiteral("げんきど：%1").arg(moods[1]));
        QCOMPARE(caption(form.Status3), QStringLiteral("まえむき：%1").arg(moods[2]));
        QCOMPARE(caption(form.Status4), QStringLiteral("ハッピー：%1").arg(moods[3]));
        // One activity takes week from 1 to 2 and scene to 3. The Day label still keeps its
        // first-week caption.
        QCOMPARE(form.week, 2);
        QCOMPARE(form.scene, 3);
        QCOMPARE(caption(form.Day), QStringLiteral("4月第1週"));
        QCOMPARE(game.visibleButtons(), QList<PushButton*>{form.Com1});
        QCOMPARE(caption(form.Com1), QStringLiteral("つぎへ"));
    }

    // Draws 0, 1 and 2 of the three-way draw pick poko1, poko2 and poko3, in that order.
    void pictureDrawPicksTheHeroine_data()
    {
        QTest::addColumn<int>("draw");
        QTest::addColumn<QString>("file");
        QTest::newRow("0") << 0 << "files/poko1.png";
        QTest::newRow("1") << 1 << "files/poko2.png";
        QTest::newRow("2") << 2 << "files/poko3.png";
    }

    void pictureDrawPicksTheHeroine()
    {
        QFETCH(int, draw);
        QFETCH(QString, file);
        PlayFolder folder;
        Game game;
        game.random->script({draw});
        // Cleared after scripting, so the log holds only PokoImageChange's reseed and its one
        // draw. No started game is needed for this.
        game.random->clearLog();
        game.form->PokoImageChange();
        QCOMPARE(game.random->log(), (QStringList{"reseed", QStringLiteral("draw 3 -> %1").arg(draw)}));
        QCOMPARE(game.form->Image1->picture().convertToFormat(QImage::Format_RGB32),
                 QImage(file).convertToFormat(QImage::Format_RGB32));
    }

    void fourActivitiesAddUpExactly_data()
    {
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<int>("draw");
        QTest::addColumn<QList<int>>("moods");
        // Worked out by hand from the outcome tables; each starts at 30.
        QTest::newRow("たのしむ x4, r=0") << QList<int>{1, 1, 1, 1} << 0 << QList<int>{110, 70, 30, 30};
        QTest::newRow("たのしむ x4, r=1") << QList<int>{1, 1, 1, 1} << 1 << QList<int>{158, 130, 30, 30};
        QTest::newRow("たのしむ x4, r=2") << QList<int>{1, 1, 1, 1} << 2 << QList<int>{210, 78, 30, 30};
        QTest::newRow("たのしむ x4, r=3: the most fun") << QList<int>{1, 1, 1, 1} << 3 << QList<int>{302, 66, 30, 30};
        QTest::newRow("エンジョイ x4, r=0") << QList<int>{2, 2, 2, 2} << 0 << QList<int>{30, 94, 150, 30};
        QTest::newRow("エンジョイ x4, r=1") << QList<int>{2, 2, 2, 2} << 1 << QList<int>{30, 182, 234, 30};
        QTest::newRow("エンジョイ x4, r=2") << QList<int>{2, 2, 2, 2} << 2 << QList<int>{30, 102, 350, 30};
        QTest::newRow("エンジョイ x4, r=3") << QList<int>{2, 2, 2, 2} << 3 << QList<int>{30, 182, 122, 30};
        QTest::newRow("のんき x4, r=0") << QList<int>{3, 3, 3, 3} << 0 << QList<int>{30, 30, 34, 70};
        QTest::newRow("のんき x4, r=1") << QList<int>{3, 3, 3, 3} << 1 << QList<int>{30, 30, 82, 198};
        QTest::newRow("のんき x4, r=2") << QList<int>{3, 3, 3, 3} << 2 << QList<int>{30, 30, 62, 286};
        QTest::newRow("のんき x4, r=3: the most happiness") << QList<int>{3, 3, 3, 3} << 3 << QList<int>{30, 30, 86, 518};
        // Worked: たのしむ adds 68 and 9; エンジョイ twice adds 76 to st2 and 46 to st3; のんき adds 14 and
        // 122. That gives {98, 115, 90, 152}.
        QTest::newRow("mixed, r=3") << QList<int>{1, 2, 3, 2} << 3 << QList<int>{98, 115, 90, 152};
        QTest::newRow("mixed, r=0") << QList<int>{3, 1, 2, 1} << 0 << QList<int>{70, 66, 61, 40};
    }

    void fourActivitiesAddUpExactly()
    {
        QFETCH(QList<int>, buttons);
        QFETCH(int, draw);
        QFETCH(QList<int>, moods);
        StartedGame game;
        TForm1& form = *game.form;
        for (int b : buttons) {
            // Presses つぎへ until the choice (scene 2) comes back. The cap of 50 ends the loop if it
            // never does, and the comparisons below then fail.
            for (int presses = 0; form.scene != 2 && presses < 50; ++presses)
                game.click(form.Com1); // on to the next choice
            // The picture draw is always 0, so only the reaction draw decides the amounts added.
            game.random->script({0, draw});
            game.click(QList<PushButton*>{form.Com1, form.Com2, form.Com3}.at(b - 1));
            // つぎへ after the reaction moves the game on from scene 3.
            game.click(form.Com1);
        }
        // The week starts at 1, and each of the four activities adds one.
        QCOMPARE(form.week, 5);
        QCOMPARE((QList<int>{form.st1, form.st2, form.st3, form.st4}), moods);
    }
};

// Generates the program's main, which runs each private slot above as a test, with every _data
// slot supplying the rows for its namesake.
QTEST_MAIN(ActivitiesRaiseMoods)
#include "activities_raise_moods.moc"
