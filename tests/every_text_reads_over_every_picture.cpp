// Every text stays readable over every picture it can stand on: the label
// colour against the picture pixels under each text box, WCAG AA (4.5:1)
// over at least 99% of those pixels.
#include "art/TextOverPictures.h"
#include "expected/Expected.h"
#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"
#include "support/EveryText.h"
#include "support/GameFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// One label placed at one window position, with every text it may show there; at is the window
// point where the label's top-left lands, used to map the text box onto picture pixels.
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
        // The title and start pictures come from resources; the heroine and ending pictures are
        // read from the files folder this macro names.
        const QDir files(QStringLiteral(WENDERLOW_FILES_DIR));
        for (const char* name : {"poko1", "poko2", "poko3", "poko4", "poko5", "blank", "angel", "end"})
            QTest::newRow(name) << files.filePath(QStringLiteral("%1.png").arg(QLatin1String(name)));
    }

    void textsReadOverPicture()
    {
        QFETCH(QString, picture);
        const QImage image(picture);
        QVERIFY2(!image.isNull(), qPrintable(picture));
        // Label positions are window coordinates and are used directly as pixel coordinates, so
        // the picture must have the window's size.
        QCOMPARE(image.size(), QSize(expected::window.width, expected::window.height));

        Game game;
        TForm1& form = *game.form;
        const QStringList prefixes = every_text::moodPrefixes();
        // Label is 1-based, so Status1 takes prefixes.at(0); each label gets its prefix followed
        // by 30, 1, -59 and its highest value, the highest ones being the maxima in "four
        // activities add up exactly" (302, 182, 350, 518).
        const auto moods = [&prefixes](int label, int highest) {
            QStringList texts;
            for (int value : {30, 1, -59, highest})
                texts << prefixes.at(label - 1) + QString::number(value);
            return texts;
        };
        // The message stands at its designed place until the collapse moves it.
        const expected::ControlRow& message = expected::controlRow("Message");
        const QPoint april(message.left, message.top);
        // From May on, the message sits at the top given by the first row of moves instead of its
        // designed top.
        const QPoint may(message.left, expected::moves[0].top);
        const QList<Placement> placements{
            {"Message in April", form.Message, april, every_text::messages()},
            {"Message from May on", form.Message, may, every_text::messages()},
            {"Day", form.Day, widget(form.Day)->pos(), every_text::weeks()},
            {"Status1", form.Status1, widget(form.Status1)->pos(), moods(1, 302)},
            {"Status2", form.Status2, widget(form.Status2)->pos(), moods(2, 182)},
            {"Status3", form.Status3, widget(form.Status3)->pos(), moods(3, 350)},
            {"Status4", form.Status4, widget(form.Status4)->pos(), moods(4, 518)},
        };

        // Starts far above any ratio so the first pixel sets it; it is only reported, never
        // checked.
        double lowest = 1e9;
        for (const Placement& place : placements) {
            const QColor ink = widget(place.label)->palette().color(QPalette::WindowText);
            const QFontMetrics metrics(widget(place.label)->font());
            for (const QString& text : place.texts) {
                place.label->setCaption(text.toStdString());
                // The box the text covers, cut where the label and window cut it.
                QRect covered = metrics.boundingRect(QRect(QPoint(0, 0), widget(place.label)->size()),
                                                     Qt::AlignLeft | Qt::AlignTop, caption(place.label));
                // Clipping to the label's size happens before the translation, while both rects
                // are still in label coordinates; the result is then clipped to the picture.
                covered = covered.intersected(QRect(QPoint(0, 0), widget(place.label)->size()))
                              .translated(place.at)
                              .intersected(image.rect());
                // An empty box would make the share below 0 / 0.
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
                // For example, a 100 × 20 box has 2000 pixels, so at most 20 may fall below 4.5:1.
                const double share = double(readable) / (qint64(covered.width()) * covered.height());
                QVERIFY2(share >= 0.99, qPrintable(QStringLiteral("%1 \"%2\": %3% readable")
                                                       .arg(place.what, text).arg(share * 100, 0, 'f', 2)));
            }
        }
        // One line per picture: the worst pixel over all placements and texts.
        qInfo("%s: lowest contrast %.2f:1", qPrintable(QFileInfo(picture).fileName()), lowest);
    }
};

QTEST_MAIN(EveryTextReadsOverEveryPicture)
#include "every_text_reads_over_every_picture.moc"
