// The embedded Japanese font is cut down at build time to the characters of
// the game's texts. Every text the game can show must still be drawn from it,
// in the weight its control uses; a character outside it must still come from
// the system's fonts; and the cut-down font keeps its licence.
#include "expected/Expected.h"
#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"
#include "support/EveryText.h"
#include "support/GameFixture.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QResource>
#include <QSet>
#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTextLayout>

namespace {

const QString embeddedFamily = QStringLiteral("Wenderlow Gothic");

QRawFont embeddedFont(bool bold)
{
    const QResource resource(bold ? QStringLiteral(":/fonts/WenderlowGothic-Bold.ttf")
                                  : QStringLiteral(":/fonts/WenderlowGothic-Regular.ttf"));
    return QRawFont(resource.uncompressedData(), 16);
}

// The characters of text that font has no glyph for; line breaks aside.
QString missingFrom(const QRawFont& font, const QString& text)
{
    QString missing;
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x20 && !font.supportsCharacter(c))
            missing += QString::fromUcs4(&c, 1);
    }
    return missing;
}

// How Qt draws text in font: one glyph run per font it picked.
QList<QGlyphRun> glyphRuns(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

// Empty when every glyph of text, shown in the control's font, comes from the
// embedded font (or from Tahoma, which the design puts first where it exists);
// otherwise what went wrong.
QString notDrawnFromEmbeddedFont(const QString& text, const QFont& font)
{
    const QString missing = missingFrom(embeddedFont(font.bold()), text);
    if (!missing.isEmpty())
        return QStringLiteral("\"%1\": not in the embedded font: %2").arg(text, missing);
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const QGlyphRun& run : glyphRuns(line, font)) {
        const QString family = run.rawFont().familyName();
        if (family != embeddedFamily && family != QLatin1String("Tahoma"))
            return QStringLiteral("\"%1\": drawn partly from %2").arg(text, family);
        if (run.glyphIndexes().contains(0))
            return QStringLiteral("\"%1\": drawn partly as the missing-glyph box").arg(text);
    }
    return {};
}

const QWidget* control(const TForm1& form, const QString& name)
{
    const QHash<QString, const Control*> controls{{"Day", form.Day},         {"Message", form.Message},
                                                  {"Status1", form.Status1}, {"Com1", form.Com1}};
    return widget(controls.value(name));
}

} // namespace

class EmbeddedFontCoversEveryText : public QObject
{
    Q_OBJECT

private slots:
    void bothWeightsAreTheRenamedSubset_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("style");
        QTest::newRow("regular") << false << "Regular";
        QTest::newRow("bold") << true << "Bold";
    }

    // A modified version of a font under the SIL Open Font License carries
    // its copyright notice and the licence, under a name of its own.
    void bothWeightsAreTheRenamedSubset()
    {
        QFETCH(bool, bold);
        QFETCH(QString, style);
        const QRawFont font = embeddedFont(bold);
        QVERIFY(font.isValid());
        QCOMPARE(font.familyName(), embeddedFamily);
        QCOMPARE(font.styleName(), style);
        // Cut down: the full font takes 4.6 MB.
        QVERIFY(QResource(bold ? QStringLiteral(":/fonts/WenderlowGothic-Bold.ttf")
                               : QStringLiteral(":/fonts/WenderlowGothic-Regular.ttf"))
                    .size() < 300 * 1024);

        const QByteArray names = font.fontTable("name");
        const auto holds = [&names](const QString& text) {
            // Name records are UTF-16, big-endian.
            QByteArray encoded;
            for (const QChar c : text)
                encoded.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
            return names.contains(encoded);
        };
        QVERIFY(holds(QStringLiteral("Copyright 2022 The BIZ UDGothic Project Authors")));
        QVERIFY(holds(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007")));
        QVERIFY(holds(QStringLiteral("3) No Modified Version of the Font Software may use the Reserved Font")));
        QVERIFY(holds(QStringLiteral("THE FONT SOFTWARE IS PROVIDED \"AS IS\"")));
        QVERIFY(!holds(QStringLiteral("BIZ UDPGothic Bold")));
    }

    void everyTableTextIsInTheFont_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("texts");

        const QStringList story = every_text::storyLines();
        const QStringList reactions = every_text::reactions();
        const QStringList despair = QStringList{QString::fromUtf8(expected::text::resignation)} + every_text::despair();
        const QStringList weeks = every_text::weeks();
        const QStringList captions = every_text::buttonCaptions();
        // Every mood value a label can show: the extremes of the whole game.
        QStringList moods;
        for (const QString& prefix : every_text::moodPrefixes()) {
            for (int value = -59; value <= 518; ++value)
                moods << prefix + QString::number(value);
        }

        QTest::newRow("story lines") << "Message" << story;
        QTest::newRow("activity reactions") << "Message" << reactions;
        QTest::newRow("despair") << "Message" << despair;
        QTest::newRow("scene messages") << "Message" << every_text::sceneMessages();
        QTest::newRow("weeks") << "Day" << weeks;
        QTest::newRow("button captions") << "Com1" << captions;
        QTest::newRow("moods") << "Status1" << moods;
    }

    void everyTableTextIsInTheFont()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, texts);
        QVERIFY(!texts.isEmpty());
        Game game;
        const QWidget* widget = ::control(*game.form, control);
        QVERIFY2(widget, qPrintable(control));
        for (const QString& text : texts)
            QVERIFY2(notDrawnFromEmbeddedFont(text, widget->font()).isEmpty(),
                     qPrintable(control + ": " + notDrawnFromEmbeddedFont(text, widget->font())));
    }

    void everyTextOfAPlayThroughIsInTheFont_data()
    {
        QTest::addColumn<int>("choice");
        QTest::newRow("first button") << 0;
        QTest::newRow("second button") << 1;
        QTest::newRow("third button") << 2;
        QTest::newRow("buttons in turn") << -1;
    }

    // What the window's controls show, from the designed captions to the
    // last screen, whatever the tables are.
    void everyTextOfAPlayThroughIsInTheFont()
    {
        QFETCH(int, choice);
        Game game;
        QtPlayFolder folder;
        TForm1& form = *game.form;
        QSet<QString> checked;
        const auto checkShown = [&] {
            for (const QWidget* widget : nativeWindow(form)->findChildren<QWidget*>()) {
                QString text;
                if (const auto* label = qobject_cast<const QLabel*>(widget))
                    text = label->text();
                else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                    text = button->text();
                if (text.isEmpty() || !widget->isVisible())
                    continue;
                const QString key = QString::number(quintptr(widget)) + QLatin1Char('|') + text;
                if (checked.contains(key))
                    continue;
                checked.insert(key);
                const QString fault = notDrawnFromEmbeddedFont(text, widget->font());
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
            }
        };
        // Under the title picture the designed captions wait to be shown.
        game.clickTitle();
        checkShown();
        if (QTest::currentTestFailed())
            return;
        for (int press = 0; press < 200 && form.scene != 6; ++press) {
            const QList<PushButton*> buttons = game.visibleButtons();
            QVERIFY(!buttons.isEmpty());
            game.click(buttons.at((choice < 0 ? press : choice) % buttons.size()));
            checkShown();
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(form.scene, 6);
        // Message, week and moods each showed many texts along the way.
        QVERIFY(checked.size() > 60);
    }

    void charactersOutsideTheSubsetComeFromTheSystem_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("control");
        // A kanji no text uses, as a file name in an error message may hold.
        QTest::newRow("kanji") << QString::fromUtf8("鬱") << "Message";
        QTest::newRow("kanji, bold") << QString::fromUtf8("鬱") << "Day";
        QTest::newRow("times sign of the size errors") << QString::fromUtf8("×") << "Message";
        QTest::newRow("accented Latin") << QString::fromUtf8("é") << "Com1";
    }

    void charactersOutsideTheSubsetComeFromTheSystem()
    {
        QFETCH(QString, character);
        QFETCH(QString, control);
        Game game;
        const QWidget* widget = ::control(*game.form, control);
        QVERIFY2(widget, qPrintable(control));
        QVERIFY2(!embeddedFont(widget->font().bold()).supportsCharacter(character.at(0)),
                 "the character is meant to lie outside the embedded font");

        const QList<QGlyphRun> runs = glyphRuns(QString::fromUtf8("ポコ") + character + QString::fromUtf8("ポコ"),
                                                widget->font());
        // The character from a system font, the rest from the embedded one.
        int fromEmbedded = 0;
        QList<QGlyphRun> fromSystem;
        for (const QGlyphRun& run : runs) {
            QVERIFY2(!run.glyphIndexes().contains(0), qPrintable(run.rawFont().familyName()));
            if (run.rawFont().familyName() == embeddedFamily)
                fromEmbedded += run.glyphIndexes().size();
            else
                fromSystem << run;
        }
        QCOMPARE(fromEmbedded, 4);
        QCOMPARE(fromSystem.size(), 1);
        QCOMPARE(fromSystem.first().glyphIndexes().size(), 1);
        QVERIFY(fromSystem.first().rawFont().supportsCharacter(character.at(0)));
        qInfo("%s from %s", qPrintable(character), qPrintable(fromSystem.first().rawFont().familyName()));
    }
};

QTEST_MAIN(EmbeddedFontCoversEveryText)
#include "embedded_font_covers_every_text.moc"
