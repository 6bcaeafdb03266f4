// The oshimai phase: twenty despairing presses, then resignation.
#include "game/DespairTable.h"
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QTest>

namespace {

// A game at the oshimai choice, as story step 29 leaves it.
void reachOshimai(Game& game)
{
    // Starts from the title, then overwrites the state: every mood 1, the base the data rows count
    // from, the phase counter 1 and week 5, before the Com1 click plays story step 29.
    game.clickTitle();
    TForm1& form = *game.form;
    form.st1 = form.st2 = form.st3 = form.st4 = 1;
    form.oshimaisinkou = 1;
    form.week = 5;
    form.ZikanHyouji();
    form.sinkou = 29;
    game.click(form.Com1);
}

} // namespace

class OshimaiPhaseDrainsHeroine : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a scripted draw, the four moods after one press, and the line count of the
    // table's text. Row 6 expects {-1, 0, -2, 1}: 2, 1, 3 and 0 taken away; its text, like row
    // 9's, is two lines.
    void despairFollowsTheDraw_data()
    {
        QTest::addColumn<int>("draw");
        QTest::addColumn<QList<int>>("moods"); // st1..st4 after the press, from 1 each
        QTest::addColumn<int>("textLines");
        // The amounts subtracted, as the game's design gives them.
        QTest::newRow("0") << 0 << QList<int>{0, -1, 1, 1} << 1;
        QTest::newRow("1") << 1 << QList<int>{1, -2, -1, 1} << 1;
        QTest::newRow("2") << 2 << QList<int>{1, 1, -1, 0} << 1;
        QTest::newRow("3") << 3 << QList<int>{-1, 1, 1, -2} << 1;
        QTest::newRow("4") << 4 << QList<int>{-2, 1, 0, 1} << 1;
        QTest::newRow("5") << 5 << QList<int>{1, 0, 1, -1} << 1;
        QTest::newRow("6") << 6 << QList<int>{-1, 0, -2, 1} << 2;
        QTest::newRow("7") << 7 << QList<int>{1, -1, 0, 0} << 1;
        QTest::newRow("8") << 8 << QList<int>{-2, 0, 1, -1} << 1;
        QTest::newRow("9") << 9 << QList<int>{-1, 0, -1, 0} << 2;
    }

    // One press of Com3 with the draw scripted; checked are the table's line as message, moods and
    // captions, two reseeds before a single draw, the counter from 1 to 2, and scene 5 with only
    // つぎへ, which leads back to scene 4 and three buttons.
    void despairFollowsTheDraw()
    {
        QFETCH(int, draw);
        QFETCH(QList<int>, moods);
        QFETCH(int, textLines);
        Game game;
        TForm1& form = *game.form;
        reachOshimai(game);
        QCOMPARE(form.scene, 4);
        // Emptying the log first keeps only this press's calls; the scripted value answers its one
        // draw.
        game.random->clearLog();
        game.random->script({draw});
        game.click(form.Com3);

        // Indexed by the draw, so rows 0 to 9 reach the table's first ten entries.
        const QString line = QString::fromUtf8(oshimaiphase::despair[draw].line);
        QCOMPARE(game.message(), line);
        QCOMPARE(line.split("\r\n").size(), textLines);
        QCOMPARE((QList<int>{form.st1, form.st2, form.st3, form.st4}), moods);
        QCOMPARE(caption(form.Status1), QStringLiteral("たのしさ：%1").arg(moods[0]));
        QCOMPARE(caption(form.Status4), QStringLiteral("ハッピー：%1").arg(moods[3]));
        QCOMPARE(game.random->log(), (QStringList{"reseed", "reseed", QStringLiteral("draw 10 -> %1").arg(draw)}));
        QCOMPARE(form.oshimaisinkou, 2);
        QCOMPARE(form.scene, 5);
        QCOMPARE(game.visibleButtons(), QList<PushButton*>{form.Com1});
        QCOMPARE(caption(form.Com1), QStringLiteral("つぎへ"));

        game.click(form.Com1);
        QCOMPARE(form.scene, 4);
        QCOMPARE(game.message(), QStringLiteral("あびび……？"));
        QCOMPARE(game.visibleButtons().size(), 3);
    }

    // The Day caption must keep its value through each press and change only on the つぎへ click, and
    // only when the counter then reads 5, 12 or 18, after presses 4, 11 and 17.
    void weekDecaysAtTheSetPresses()
    {
        Game game;
        TForm1& form = *game.form;
        reachOshimai(game);
        const QHash<int, QString> decay{{5, "5月第?週"}, {12, "5月???"}, {18, "??月????"}};
        QString day = caption(form.Day);
        for (int press = 1; press <= 20; ++press) {
            // press % 3 picks Com2, Com3 and Com1 in turn, so every button is used.
            game.click(QList<PushButton*>{form.Com1, form.Com2, form.Com3}.at(press % 3));
            QCOMPARE(form.oshimaisinkou, press + 1);
            QCOMPARE(caption(form.Day), day); // the label lags one click
            game.click(form.Com1);
            if (decay.contains(form.oshimaisinkou))
                day = decay.value(form.oshimaisinkou);
            QCOMPARE(caption(form.Day), day);
        }
        QCOMPARE(form.week, 8);
        QCOMPARE(caption(form.Day), QStringLiteral("??月????"));
    }

    // Twenty unscripted Com2 presses bring the counter to 21; the next press resigns without a
    // draw, changes no mood, caption or picture, and leads to scene 1, where one click plays story
    // step 30.
    void twentyFirstPressResigns()
    {
        PlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        reachOshimai(game);
        for (int press = 1; press <= 20; ++press) {
            game.click(form.Com2);
            game.click(form.Com1);
        }
        QCOMPARE(form.oshimaisinkou, 21);
        const QStringList moods{caption(form.Status1), caption(form.Status2), caption(form.Status3),
                                caption(form.Status4)};
        // By the data rows a press takes 3 (rows 0, 2, 5) to 6 (rows 6, 8, 9) from the total of 4,
        // so twenty end between 4 - 120 = -116 and 4 - 60 = -56; a mood loses at most 3 a press
        // and never gains, hence -59 to 1.
        const int sum = form.st1 + form.st2 + form.st3 + form.st4;
        QVERIFY(sum >= -116 && sum <= -56);
        for (int value : {form.st1, form.st2, form.st3, form.st4})
            QVERIFY(value >= -59 && value <= 1);
        // Kept to show the resignation leaves the picture as it was.
        const QImage picture = form.Image1->picture();

        game.random->clearLog();
        game.click(form.Com3);
        QCOMPARE(game.message(), QString::fromUtf8(oshimaiphase::resignation));
        QCOMPARE(game.random->log(), QStringList{"reseed"}); // no draw
        QCOMPARE(form.st1 + form.st2 + form.st3 + form.st4, sum);
        QCOMPARE((QStringList{caption(form.Status1), caption(form.Status2), caption(form.Status3),
                              caption(form.Status4)}), moods);
        QCOMPARE(form.oshimaisinkou, 21);
        QCOMPARE(form.scene, 1);
        QCOMPARE(game.visibleButtons(), QList<PushButton*>{form.Com1});
        QCOMPARE(form.Image1->picture(), picture);

        game.click(form.Com1);
        QCOMPARE(form.sinkou, 31); // story step 30 played
        // Both converted to one format so only pixels are compared.
        QCOMPARE(form.Image1->picture().convertToFormat(QImage::Format_RGB32),
                 QImage("files/blank.png").convertToFormat(QImage::Format_RGB32));
    }

    // Draw 3 three times: row 3 takes 2 from st1 and 3 from st4, ending at -5 and -8, whose
    // captions must carry the sign.
    void negativeValuesShowTheirSign()
    {
        Game game;
        TForm1& form = *game.form;
        reachOshimai(game);
        for (int press = 0; press < 3; ++press) {
            game.random->script({3});
            // The first click is the press, the second its つぎへ back to scene 4.
            game.click(form.Com1);
            game.click(form.Com1);
        }
        QCOMPARE(form.st1, 1 - 6);
        QCOMPARE(form.st4, 1 - 9);
        QCOMPARE(caption(form.Status1), QStringLiteral("たのしさ：-5"));
        QCOMPARE(caption(form.Status4), QStringLiteral("ハッピー：-8"));
    }
};

QTEST_MAIN(OshimaiPhaseDrainsHeroine)
#include "oshimai_phase_drains_heroine.moc"
