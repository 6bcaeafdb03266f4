// The week label and the four mood labels.
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QTest>

class LabelsShowMoodAndWeek : public QObject
{
    Q_OBJECT

private slots:
    void weekLabelFollowsTheCalendar_data()
    {
        QTest::addColumn<int>("week");
        QTest::addColumn<QString>("shown");
        const QString unchanged = QStringLiteral("前のまま");
        QTest::newRow("0") << 0 << unchanged;
        QTest::newRow("1") << 1 << unchanged;
        QTest::newRow("2") << 2 << "4月第2週";
        QTest::newRow("3") << 3 << "4月第3週";
        QTest::newRow("4") << 4 << "4月第4週";
        QTest::newRow("5") << 5 << "5月第1週";
        QTest::newRow("6") << 6 << "5月第?週";
        QTest::newRow("7") << 7 << "5月???";
        QTest::newRow("8") << 8 << "??月????";
        QTest::newRow("9") << 9 << unchanged;
        QTest::newRow("-1") << -1 << unchanged;
    }

    void weekLabelFollowsTheCalendar()
    {
        QFETCH(int, week);
        QFETCH(QString, shown);
        Game game;
        TForm1& form = *game.form;
        form.Day->setCaption(QStringLiteral("前のまま"));
        form.week = week;
        form.ZikanHyouji();
        QCOMPARE(caption(form.Day), shown);
        QCOMPARE(form.Day->pos(), QPoint(16, 16));
    }

    void moodLabelsShowPlainDecimals_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("digits");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("302") << 302 << "302";
        QTest::newRow("minus twelve") << -12 << "-12";
        QTest::newRow("-59") << -59 << "-59";
        QTest::newRow("large") << 1234567 << "1234567";
        QTest::newRow("int max") << 2147483647 << "2147483647";
        QTest::newRow("int min") << (-2147483647 - 1) << "-2147483648";
    }

    void moodLabelsShowPlainDecimals()
    {
        QFETCH(int, value);
        QFETCH(QString, digits);
        Game game;
        TForm1& form = *game.form;
        form.st1 = value;
        form.st2 = value;
        form.st3 = value;
        form.st4 = value;
        form.ShowStatus();
        QCOMPARE(caption(form.Status1), QStringLiteral("たのしさ：") + digits);
        QCOMPARE(caption(form.Status2), QStringLiteral("げんきど：") + digits);
        QCOMPARE(caption(form.Status3), QStringLiteral("まえむき：") + digits);
        QCOMPARE(caption(form.Status4), QStringLiteral("ハッピー：") + digits);
        QCOMPARE(caption(form.Status1).at(4), QChar(0xFF1A));
    }

    void labelsGrowAndShrinkKeepingTheirLeftEdge()
    {
        Game game;
        TForm1& form = *game.form;
        const int narrow = form.Status1->width();
        form.st1 = 1234567;
        form.ShowStatus();
        QVERIFY(form.Status1->width() > narrow);
        QCOMPARE(form.Status1->pos(), QPoint(440, 256));
        QCOMPARE(form.Status4->pos(), QPoint(441, 322));
        // The whole text fits its box.
        QVERIFY(form.Status1->width() >= form.Status1->fontMetrics().horizontalAdvance(caption(form.Status1)));
        form.st1 = 1;
        form.ShowStatus();
        QVERIFY(form.Status1->width() < narrow);

        const int weekWidth = form.Day->width();
        form.week = 8;
        form.ZikanHyouji();
        QVERIFY(form.Day->width() != weekWidth);
        QCOMPARE(form.Day->pos(), QPoint(16, 16));
        QVERIFY(form.Day->height() >= form.Day->fontMetrics().height());

        // The message keeps its designed box whatever it holds.
        form.Message->setCaption(QStringLiteral("あ"));
        QCOMPARE(form.Message->size(), QSize(353, 65));
    }
};

QTEST_MAIN(LabelsShowMoodAndWeek)
#include "labels_show_mood_and_week.moc"
