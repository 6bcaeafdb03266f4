// Every text stays readable over every picture it can stand on: the label
// colour against the picture pixels under each text box, WCAG AA (4.5:1)
// over at least 99% of those pixels.
#include "art/TextOverPictures.h"
#include "game/ActivityTables.h"
#include "game/DespairTable.h"
#include "game/SceneTexts.h"
#include "game/StoryScript.h"
#include "game/WeekTable.h"
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

QStringList messageTexts()
{
    QStringList texts{QStringLiteral("わたし、ポコ！"), QString::fromUtf8(scene_text::choiceMessage),
                      QString::fromUtf8(scene_text::nextWeek), QString::fromUtf8(scene_text::oshimaiMessage),
                      QString::fromUtf8(oshimaiphase::resignation)};
    for (const storyscript::Row& row : storyscript::script) {
        if (row.line && *row.line)
            texts << QString::fromUtf8(row.line);
    }
    for (const Activity* table : {&activity::tanoshimu, &activity::enjoy, &activity::nonki}) {
        for (const Reaction& reaction : table->reactions)
            texts << QString::fromUtf8(reaction.line);
    }
    for (const oshimaiphase::Despair& row : oshimaiphase::despair)
        texts << QString::fromUtf8(row.line);
    return texts;
}

struct Placement
{
    QString what;
    Label* label;
    QPoint at;
    QStringList texts;
};

} // namespace

class EveryTextReadsOverEveryPicture : public QObject
{
    Q_OBJECT

private slots:
    void textsReadOverPicture_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("title") << ":/pictures/title.png";
        QTest::newRow("start") << ":/pictures/start.png";
        const QDir files(QStringLiteral(WENDERLOW_FILES_DIR));
        for (const char* name : {"poko1", "poko2", "poko3", "poko4", "poko5", "blank", "angel", "end"})
            QTest::newRow(name) << files.filePath(QStringLiteral("%1.png").arg(QLatin1String(name)));
    }

    void textsReadOverPicture()
    {
        QFETCH(QString, picture);
        const QImage image(picture);
        QVERIFY2(!image.isNull(), qPrintable(picture));
        QCOMPARE(image.size(), QSize(560, 380));

        Game game;
        TForm1& form = *game.form;
        QStringList weeks{caption(form.Day)};
        for (const calendar::WeekText& row : calendar::weeks)
            weeks << QString::fromUtf8(row.text);
        const auto moods = [](const char* prefix, int highest) {
            QStringList texts;
            for (int value : {30, 1, -59, highest})
                texts << QString::fromUtf8(prefix) + QString::number(value);
            return texts;
        };
        const QList<Placement> placements{
            {"Message at 288", form.Message, {32, 288}, messageTexts()},
            {"Message at 312", form.Message, {32, 312}, messageTexts()},
            {"Day", form.Day, form.Day->pos(), weeks},
            {"Status1", form.Status1, form.Status1->pos(), moods("たのしさ：", 302)},
            {"Status2", form.Status2, form.Status2->pos(), moods("げんきど：", 182)},
            {"Status3", form.Status3, form.Status3->pos(), moods("まえむき：", 350)},
            {"Status4", form.Status4, form.Status4->pos(), moods("ハッピー：", 518)},
        };

        double lowest = 1e9;
        for (const Placement& place : placements) {
            const QColor ink = place.label->palette().color(QPalette::WindowText);
            const QFontMetrics metrics(place.label->font());
            for (const QString& text : place.texts) {
                place.label->setCaption(text);
                // The box the text covers, cut where the label and window cut it.
                QRect covered = metrics.boundingRect(QRect(QPoint(0, 0), place.label->size()),
                                                     Qt::AlignLeft | Qt::AlignTop, caption(place.label));
                covered = covered.intersected(QRect(QPoint(0, 0), place.label->size()))
                              .translated(place.at)
                              .intersected(image.rect());
                QVERIFY(!covered.isEmpty());
                qint64 readable = 0;
                for (int y = covered.top(); y <= covered.bottom(); ++y) {
                    for (int x = covered.left(); x <= covered.right(); ++x) {
                        const double ratio = text_over_pictures::contrast(ink.rgb(), image.pixel(x, y));
                        lowest = std::min(lowest, ratio);
                        if (ratio >= 4.5)
                            ++readable;
                    }
                }
                const double share = double(readable) / (qint64(covered.width()) * covered.height());
                QVERIFY2(share >= 0.99, qPrintable(QStringLiteral("%1 \"%2\": %3% readable")
                                                       .arg(place.what, text).arg(share * 100, 0, 'f', 2)));
            }
        }
        qInfo("%s: lowest contrast %.2f:1", qPrintable(QFileInfo(picture).fileName()), lowest);
    }
};

QTEST_MAIN(EveryTextReadsOverEveryPicture)
#include "every_text_reads_over_every_picture.moc"
