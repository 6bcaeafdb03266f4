// Whole play-throughs through the real window, with real clicks on the
// visible buttons, for many seeds.
#include "game/StoryScript.h"
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QTest>

#include <random>

namespace {

// A generator with a fixed seed: reseeds are counted but do not disturb the
// sequence, so a seed names one play-through.
class SeededRandom final : public RandomSource
{
public:
    // The engine is seeded once and reseed only counts, so the draws depend on the seed alone.
    explicit SeededRandom(unsigned seed) : m_engine(seed) {}
    void reseed() override { ++reseeds; }
    // The inclusive bounds 0 and n - 1 give the n values below n.
    int below(int n) override { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
    int reseeds = 0;

private:
    std::mt19937 m_engine;
};

// What one play-through looked like, compared with fixed lists once the game ends.
struct Record
{
    int clicks = 0;
    QList<int> dayChanges;             // click numbers
    QStringList dayTexts;
    QList<int> storyPictureSteps;      // story steps that changed the picture
    QList<int> activityPictureClicks;
    QList<int> afterActivities;        // st1..st4 when May begins
    QList<int> afterPhase;             // st1..st4 after the twentieth despair
};

} // namespace

class WholeGameTakes92Clicks : public QObject
{
    Q_OBJECT

    Record play(TForm1& form, unsigned seed)
    {
        // The player chooses with an engine of its own, its seed mixed with a constant so that its
        // sequence differs from the game's.
        std::mt19937 player(seed ^ 0x5eedu);
        Record record;
        click(form.Title);
        record.clicks = 1;
        // The cap ends a game that never stops; a finished game ends, at 92 clicks, when no button
        // shows.
        while (record.clicks < 200) {
            QList<PushButton*> visible;
            for (PushButton* button : {form.Com1, form.Com2, form.Com3}) {
                if (button->isVisible())
                    visible << button;
            }
            if (visible.isEmpty())
                break;
            PushButton* pick = visible.at(std::uniform_int_distribution<int>(0, visible.size() - 1)(player));
            const QString day = caption(form.Day);
            // A QImage's cache key changes when its pixels do, so a new picture is noticed without
            // comparing pixels.
            const qint64 picture = form.Image1->picture().cacheKey();
            // Scene and step are read before the click, so a picture change is charged to the step
            // that made it.
            const int scene = form.scene;
            const int step = form.sinkou;
            if (scene == 1 && step == 22) // the activities are over, May begins
                record.afterActivities = {form.st1, form.st2, form.st3, form.st4};
            click(pick);
            ++record.clicks;
            if (caption(form.Day) != day) {
                record.dayChanges << record.clicks;
                record.dayTexts << caption(form.Day);
            }
            if (form.Image1->picture().cacheKey() != picture) {
                if (scene == 1)
                    record.storyPictureSteps << step;
                else
                    record.activityPictureClicks << record.clicks;
            }
            // Taken once, after the first click that brings oshimaisinkou to 21.
            if (form.oshimaisinkou == 21 && record.afterPhase.isEmpty())
                record.afterPhase = {form.st1, form.st2, form.st3, form.st4};
        }
        return record;
    }

private slots:
    void playThrough_data()
    {
        QTest::addColumn<unsigned>("seed");
        // Forty rows named by their index; each row's seed is that index times a fixed constant.
        for (unsigned seed = 1; seed <= 40; ++seed)
            QTest::addRow("seed %u", seed) << seed * 2654435761u;
    }

    void playThrough()
    {
        QFETCH(unsigned, seed);
        PlayFolder folder;
        auto source = std::make_unique<SeededRandom>(seed);
        // The pointer is kept before ownership moves into the form, so reseeds can be read after
        // play; it is valid while form lives.
        SeededRandom* random = source.get();
        TForm1 form(std::move(source));
        form.show();

        const Record record = play(form, seed);

        // The title click plus 91 button presses, the same 91 as in the reseed count below.
        QCOMPARE(record.clicks, 92);
        QCOMPARE(record.dayChanges, (QList<int>{8, 15, 22, 30, 46, 60, 72}));
        QCOMPARE(record.dayTexts, (QStringList{"4月第2週", "4月第3週", "4月第4週", "5月第1週", "5月第?週",
                                               "5月???", "??月????"}));
        QCOMPARE(record.storyPictureSteps, (QList<int>{22, 30, 32, 36, 37, 42}));
        QCOMPARE(record.activityPictureClicks, (QList<int>{7, 14, 21, 29}));

        QCOMPARE(record.afterActivities.size(), 4);
        // Every status starts at 30, and when May begins it lies between that and its listed
        // highest.
        const int highest[] = {302, 182, 350, 518};
        for (int i = 0; i < 4; ++i)
            QVERIFY(record.afterActivities[i] >= 30 && record.afterActivities[i] <= highest[i]);
        QCOMPARE(record.afterPhase.size(), 4);
        int sum = 0;
        for (int value : record.afterPhase) {
            QVERIFY(value >= -59 && value <= 1);
            sum += value;
        }
        QVERIFY(sum >= -116 && sum <= -56);
        // The statuses stay as they were after the twentieth despair through to the end.
        QCOMPARE((QList<int>{form.st1, form.st2, form.st3, form.st4}), record.afterPhase);

        QCOMPARE(form.sinkou, 43);
        QCOMPARE(form.oshimaisinkou, 21);
        QCOMPARE(form.week, 8);
        QCOMPARE(form.scene, 6);
        QVERIFY(!form.Com1->isVisible() && !form.Com2->isVisible() && !form.Com3->isVisible());
        QCOMPARE(caption(form.Message), QString());
        QCOMPARE(caption(form.Day), QStringLiteral("??月????"));
        // Both sides are converted to RGB32 so that only pixels are compared; the path is relative
        // to the working directory.
        QCOMPARE(form.Image1->picture().convertToFormat(QImage::Format_RGB32),
                 QImage("files/end.png").convertToFormat(QImage::Format_RGB32));
        // One reseed per press, and one more before each picture and despair draw.
        QCOMPARE(random->reseeds, 91 + 4 + 20);
    }
};

QTEST_MAIN(WholeGameTakes92Clicks)
#include "whole_game_takes_92_clicks.moc"
