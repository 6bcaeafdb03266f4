// The week label and the four mood labels.
#include "expected/Expected.h"
#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QTest>

namespace {

// A control's designed top-left corner.
QPoint corner(const char* name)
{
    // Reads the left and top of the named control from the expected control table.
    return {expected::controlRow(name).left, expected::controlRow(name).top};
}

} // namespace

class LabelsShowMoodAndWeek : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a week with the caption the label must show. Weeks outside 2 to 8, 0, 9 and
    // -1, must leave it unchanged, as week 1 does.
    void weekLabelFollowsTheCalendar_data()
    {
        QTest::addColumn<int>("week");
        QTest::addColumn<QString>("shown");
        const QString unchanged = QStringLiteral("前のまま");
        QTest::newRow("0") << 0 << unchanged;
        QTest::newRow("1") << 1 << unchanged;
        // Week 1 has no text of its own: the label keeps its designed caption.
        for (int week = 2; week <= 8; ++week)
            QTest::addRow("%d", week) << week << QString::fromUtf8(expected::weekText(week));
        QTest::newRow("9") << 9 << unchanged;
        QTest::newRow("-1") << -1 << unchanged;
    }

    void weekLabelFollowsTheCalendar()
    {
        QFETCH(int, week);
        QFETCH(QString, shown);
        Game game;
        TForm1& form = *game.form;
        // A known caption is set first, so a week that changes nothing can be seen to have changed
        // nothing.
        form.Day->setCaption("前のまま");
        form.week = week;
        form.ZikanHyouji();
        QCOMPARE(caption(form.Day), shown);
        // Whatever the caption, the label stays at its designed corner.
        QCOMPARE(widget(form.Day)->pos(), corner("Day"));
    }

    void labelsGrowAndShrinkKeepingTheirLeftEdge()
    {
        Game game;
        TForm1& form = *game.form;
        const int narrow = widget(form.Status1)->width();
        // A seven-digit mood value needs a wider Status1 than its designed width, and 1 needs a
        // narrower one. Status1 keeps its corner, and Status4 does not move.
        form.st1 = 1234567;
        form.ShowStatus();
        QVERIFY(widget(form.Status1)->width() > narrow);
        QCOMPARE(widget(form.Status1)->pos(), corner("Status1"));
        QCOMPARE(widget(form.Status4)->pos(), corner("Status4"));
        // The whole text fits its box.
        QVERIFY(widget(form.Status1)->width() >= widget(form.Status1)->fontMetrics().horizontalAdvance(caption(form.Status1)));
        form.st1 = 1;
        form.ShowStatus();
        QVERIFY(widget(form.Status1)->width() < narrow);

        const int weekWidth = widget(form.Day)->width();
        form.week = 8;
        form.ZikanHyouji();
        // Week 8's text changes the Day label's width. The label keeps its corner and stays at
        // least one line of its font high.
        QVERIFY(widget(form.Day)->width() != weekWidth);
        QCOMPARE(widget(form.Day)->pos(), corner("Day"));
        QVERIFY(widget(form.Day)->height() >= widget(form.Day)->fontMetrics().height());

        // The message keeps its designed box whatever it holds.
        form.Message->setCaption("あ");
        QCOMPARE(widget(form.Message)->size(),
                 QSize(expected::controlRow("Message").width, expected::controlRow("Message").height));
    }
};

QTEST_MAIN(LabelsShowMoodAndWeek)
#include "labels_show_mood_and_week.moc"
