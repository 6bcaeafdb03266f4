// Every text the game can put into the message box fits it, measured with
// the label's real font.
#include "game/ActivityTables.h"
#include "game/DespairTable.h"
#include "game/SceneTexts.h"
#include "game/StoryScript.h"
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QTest>

class EveryLineFitsMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void lineFits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxCharacters");
        for (int step = 1; step <= storyscript::stepCount; ++step) {
            if (const char* line = storyscript::script[step - 1].line)
                QTest::addRow("story step %d", step) << QString::fromUtf8(line) << 24;
        }
        QTest::newRow("designed") << QStringLiteral("わたし、ポコ！") << 26;
        QTest::newRow("choice") << QString::fromUtf8(scene_text::choiceMessage) << 26;
        QTest::newRow("next week") << QString::fromUtf8(scene_text::nextWeek) << 26;
        QTest::newRow("oshimai") << QString::fromUtf8(scene_text::oshimaiMessage) << 26;
        const std::pair<const char*, const Activity*> activities[] = {
            {"たのしむ", &activity::tanoshimu}, {"エンジョイ", &activity::enjoy}, {"のんきにすごす", &activity::nonki}};
        for (const auto& [name, table] : activities) {
            for (int r = 0; r < 4; ++r)
                QTest::addRow("%s %d", name, r) << QString::fromUtf8(table->reactions[r].line) << 26;
        }
        for (int r = 0; r < 10; ++r)
            QTest::addRow("despair %d", r) << QString::fromUtf8(oshimaiphase::despair[r].line) << 26;
        QTest::newRow("resignation") << QString::fromUtf8(oshimaiphase::resignation) << 26;
    }

    void lineFits()
    {
        QFETCH(QString, text);
        QFETCH(int, maxCharacters);
        Game game;
        Label* message = game.form->Message;
        const QFontMetrics metrics(message->font());

        QVERIFY2(!text.contains(QRegularExpression("\r(?!\n)|(?<!\r)\n")), "breaks are CR LF");
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QVERIFY2(lines.size() <= 3, qPrintable(text));
        for (const QString& line : lines) {
            QVERIFY2(line.size() <= maxCharacters, qPrintable(line));
            const int width = metrics.horizontalAdvance(line);
            QVERIFY2(width <= message->width(), qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(line)));
            // Every glyph comes from a font that has it: nothing shows as a box.
            for (const QChar c : line)
                QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
        }
        message->setCaption(text);
        const QRect needed = metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                                  caption(message));
        QVERIFY2(needed.height() <= message->height(), qPrintable(QStringLiteral("%1 px high").arg(needed.height())));
        QVERIFY2(needed.width() <= message->width(), qPrintable(QStringLiteral("%1 px wide").arg(needed.width())));
    }
};

QTEST_MAIN(EveryLineFitsMessageBox)
#include "every_line_fits_message_box.moc"
