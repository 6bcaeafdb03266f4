// The story script, step by step.
#include "game/StoryScript.h"
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QAccessible>
#include <QTest>

namespace {

QImage pictureFile(const char* path)
{
    return QImage(QString::fromUtf8(path)).convertToFormat(QImage::Format_RGB32);
}

QImage shown(const TForm1& form)
{
    return form.Image1->picture().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class StoryPlaysItsScript : public QObject
{
    Q_OBJECT

private slots:
    void firstPressShowsStepOne()
    {
        Game game;
        game.clickTitle();
        QCOMPARE(game.message(), QStringLiteral("わたし、ポコ！"));
        game.click(game.form->Com1);
        QCOMPARE(game.message(), QString::fromUtf8(storyscript::script[0].line));
        QCOMPARE(game.form->sinkou, 2);
    }

    void stepsShowTheirLinesAndPictures_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("picture"); // empty: the picture stays
        // The steps that load a picture, and which; 5, 10, 15, 21 and 29
        // open a choice instead of showing a line.
        const QHash<int, QString> pictures{{22, "files/poko4.png"}, {30, "files/blank.png"},
                                           {32, "files/angel.png"}, {36, "files/blank.png"},
                                           {37, "files/poko5.png"}, {42, "files/end.png"}};
        const QList<int> choices{5, 10, 15, 21, 29};
        for (int step = 1; step <= 42; ++step) {
            if (!choices.contains(step))
                QTest::addRow("step %d", step) << step << pictures.value(step);
        }
    }

    // Each step played on its own, from the state the play-through has there.
    void stepsShowTheirLinesAndPictures()
    {
        QFETCH(int, step);
        QFETCH(QString, picture);
        StartedGame game;
        TForm1& form = *game.form;
        form.sinkou = step;
        const QImage before = shown(form);
        game.click(form.Com1);
        const storyscript::Row& row = storyscript::script[step - 1];
        QCOMPARE(game.message(), QString::fromUtf8(row.line));
        QCOMPARE(form.sinkou, step + 1);
        if (picture.isEmpty())
            QCOMPARE(shown(form), before);
        else
            QCOMPARE(shown(form), pictureFile(qPrintable(picture)));
        // Every step but the last shows a line of its own.
        QCOMPARE(game.message().isEmpty(), step == 42);
    }

    void choicesOpenAtTheirSteps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("scene");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::newRow("5") << 5 << 2 << "どうしようかな？" << "たのしむ";
        QTest::newRow("10") << 10 << 2 << "どうしようかな？" << "たのしむ";
        QTest::newRow("15") << 15 << 2 << "どうしようかな？" << "たのしむ";
        QTest::newRow("21") << 21 << 2 << "どうしようかな？" << "たのしむ";
        QTest::newRow("29") << 29 << 4 << "あびび……？" << "おしまい";
    }

    void choicesOpenAtTheirSteps()
    {
        QFETCH(int, step);
        QFETCH(int, scene);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        Game game;
        TForm1& form = *game.form;
        game.clickTitle();
        form.sinkou = step;
        game.click(form.Com1);
        QCOMPARE(form.scene, scene);
        QCOMPARE(form.sinkou, step + 1);
        QCOMPARE(game.message(), message);
        QCOMPARE(game.visibleButtons().size(), 3);
        QCOMPARE(caption(form.Com1), caption);
    }

    void collapseAtStep22()
    {
        StartedGame game;
        TForm1& form = *game.form;
        game.playStoryTo(21);
        game.click(form.Com1); // the fourth activity
        QVERIFY(form.st1 > 30 || form.st2 > 30);
        game.click(form.Com1); // next week
        QCOMPARE(caption(form.Day), QStringLiteral("5月第1週"));
        QCOMPARE(game.message(), QStringLiteral("～翌週～"));
        QCOMPARE(form.sinkou, 22);

        game.click(form.Com1);
        QCOMPARE(form.Message->pos(), QPoint(32, 312));
        QCOMPARE(shown(form), pictureFile("files/poko4.png"));
        // A screen reader hears what the new picture shows.
        const QString description = QImage("files/poko4.png").text("Description");
        QVERIFY(!description.isEmpty());
        QCOMPARE(QAccessible::queryAccessibleInterface(form.Image1)->text(QAccessible::Description), description);
        for (std::int32_t value : {form.st1, form.st2, form.st3, form.st4})
            QCOMPARE(value, 1);
        for (Label* status : {form.Status1, form.Status2, form.Status3, form.Status4})
            QVERIFY(caption(status).endsWith(QStringLiteral("：1")));
        QCOMPARE(form.oshimaisinkou, 1);
        QCOMPARE(form.scene, 1);

        // Nothing moves the message back.
        game.playStoryTo(28);
        QCOMPARE(form.Message->pos(), QPoint(32, 312));
        QCOMPARE(shown(form), pictureFile("files/poko4.png"));
    }

    void lastStepEndsTheGame()
    {
        StartedGame game;
        TForm1& form = *game.form;
        form.sinkou = 42;
        game.click(form.Com1);
        QCOMPARE(form.scene, 6);
        QCOMPARE(form.sinkou, 43);
        QVERIFY(game.visibleButtons().isEmpty());
        QCOMPARE(game.message(), QString());
        QCOMPARE(shown(form), pictureFile("files/end.png"));
        const QStringList end = game.snapshot();
        form.Com1Click(form.Com1);
        form.Com2Click(form.Com2);
        QCOMPARE(game.snapshot(), end);
    }

    void linesFollowTheHouseStyle()
    {
        // The angel speaks in 『』, a second line indented by U+3000; the
        // heroine's best friend has one name throughout.
        const QString friendName = QStringLiteral("ミミ");
        for (int step = 30; step <= 35; ++step) {
            const QString line = QString::fromUtf8(storyscript::script[step - 1].line);
            if (!line.startsWith(QChar(0x300E)))
                continue;
            QVERIFY2(line.endsWith(QChar(0x300F)), qPrintable(line));
            const QStringList lines = line.split("\r\n");
            for (int i = 1; i < lines.size(); ++i)
                QVERIFY2(lines[i].startsWith(QChar(0x3000)), qPrintable(line));
        }
        for (int step : {2, 26, 27, 37}) {
            const QString line = QString::fromUtf8(storyscript::script[step - 1].line);
            QVERIFY2(line.contains(friendName), qPrintable(line));
        }
        const QHash<int, int> textLines{{3, 2}, {20, 2}, {23, 3}, {27, 2}, {33, 2}, {35, 2}, {37, 2}, {38, 2}};
        for (int step = 1; step <= storyscript::stepCount; ++step) {
            const char* line = storyscript::script[step - 1].line;
            if (!line || step == 42)
                continue;
            QCOMPARE(QString::fromUtf8(line).split("\r\n").size(), textLines.value(step, 1));
            QVERIFY2(!QString::fromUtf8(line).remove("\r\n").contains('\n'), line);
        }
        const QList<int> angelSteps{30, 32, 33, 34, 35};
        for (int step : angelSteps)
            QVERIFY(QString::fromUtf8(storyscript::script[step - 1].line).startsWith(QChar(0x300E)));
    }
};

QTEST_MAIN(StoryPlaysItsScript)
#include "story_plays_its_script.moc"
