// Every text the game can put into the message box fits it, measured with
// the label's real font. The texts are the tests' list of them
// (tests/expected), which tests/game checks the game shows.
#include "expected/Expected.h"
#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"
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
        // Story lines have at most 24 characters a text line, the others 26.
        for (const expected::Numbered& row : expected::storyLines)
            QTest::addRow("story step %d", row.number) << QString::fromUtf8(row.text) << 24;
        QTest::newRow("designed") << QString::fromUtf8(expected::controlRow("Message").caption) << 26;
        QTest::newRow("choice") << QString::fromUtf8(expected::text::choiceMessage) << 26;
        QTest::newRow("next week") << QString::fromUtf8(expected::text::nextWeek) << 26;
        QTest::newRow("oshimai") << QString::fromUtf8(expected::text::oshimaiMessage) << 26;
        for (const expected::Reaction& row : expected::reactions)
            QTest::addRow("%s %d", expected::choiceCaption(row.button), row.draw) << QString::fromUtf8(row.line) << 26;
        for (const expected::Numbered& row : expected::despair)
            QTest::addRow("despair %d", row.number) << QString::fromUtf8(row.text) << 26;
        QTest::newRow("resignation") << QString::fromUtf8(expected::text::resignation) << 26;
    }

    void lineFits()
    {
        QFETCH(QString, text);
        QFETCH(int, maxCharacters);
        Game game;
        Label* message = game.form->Message;
        const QFontMetrics metrics(widget(message)->font());

        QVERIFY2(!text.contains(QRegularExpression("\r(?!\n)|(?<!\r)\n")), "breaks are CR LF");
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QVERIFY2(lines.size() <= 3, qPrintable(text));
        for (const QString& line : lines) {
            QVERIFY2(line.size() <= maxCharacters, qPrintable(line));
            const int width = metrics.horizontalAdvance(line);
            QVERIFY2(width <= widget(message)->width(), qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(line)));
            // Every glyph comes from a font that has it: nothing shows as a box.
            for (const QChar c : line)
                QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
        }
        message->setCaption(text.toStdString());
        const QRect needed = metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                                  caption(message));
        QVERIFY2(needed.height() <= widget(message)->height(), qPrintable(QStringLiteral("%1 px high").arg(needed.height())));
        QVERIFY2(needed.width() <= widget(message)->width(), qPrintable(QStringLiteral("%1 px wide").arg(needed.width())));
    }
};

QTEST_MAIN(EveryLineFitsMessageBox)
#include "every_line_fits_message_box.moc"
