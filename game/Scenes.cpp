// The scene machine: what the title click and each button press do.
#include "shell/Unit1.h"

#include "game/Scene.h"
#include "game/SceneTexts.h"
#include "core/Controls.h"
#include "core/RandomSource.h"

// Starts the story at row 1 in the story scene, week 1, with every mood value at 30; only Com1 is
// shown here.
void TForm1::TitleClick(TObject*)
{
    Title->hide();
    Com1->show();
    sinkou = 1;
    scene = story;
    week = 1;
    st1 = 30;
    st2 = 30;
    st3 = 30;
    st4 = 30;
}

void TForm1::Com1Click(TObject*)
{
    // Every button reseeds first; PokoImageChange and OshimaiCommand reseed again before they
    // draw.
    random->reseed();
    switch (scene) {
    case story:
        // StoryStep plays row sinkou, and the counter then moves to the next row. If a picture
        // fails to load, the exception skips ++sinkou, so the same row plays again on the next
        // press.
        StoryStep();
        ++sinkou;
        break;
    case choice:
        PerformActivity(1);
        break;
    // ZikanKeika has already advanced the week; this shows it and returns to the story without
    // playing a row.
    case nextweek:
        ZikanHyouji();
        Message->setCaption(scene_text::nextWeek);
        scene = story;
        break;
    case oshimai:
        OshimaiCommand();
        break;
    case oshimainext:
        ZikanHyouji();
        Oshimaistart();
        break;
    default:
        break;
    }
}

// Buttons 2 and 3 act only in the choice and oshimai scenes; elsewhere the press only reseeds.
void TForm1::Com2Click(TObject*)
{
    random->reseed();
    if (scene == choice)
        PerformActivity(2);
    else if (scene == oshimai)
        OshimaiCommand();
}

void TForm1::Com3Click(TObject*)
{
    random->reseed();
    if (scene == choice)
        PerformActivity(3);
    else if (scene == oshimai)
        OshimaiCommand();
}

// Once scene is choice, Com1 to Com3 run activities 1 to 3.
void TForm1::Koudoustart()
{
    Message->setCaption(scene_text::choiceMessage);
    Com1->show();
    Com2->show();
    Com3->show();
    Com1->setCaption(scene_text::choiceCaptions[0]);
    Com2->setCaption(scene_text::choiceCaptions[1]);
    Com3->setCaption(scene_text::choiceCaptions[2]);
    scene = choice;
}

void TForm1::Oshimaistart()
{
    Message->setCaption(scene_text::oshimaiMessage);
    Com1->show();
    Com2->show();
    Com3->show();
    Com1->setCaption(scene_text::oshimaiCaption);
    Com2->setCaption(scene_text::oshimaiCaption);
    Com3->setCaption(scene_text::oshimaiCaption);
    scene = oshimai;
}

// Shows the values changed by the activity, advances the week and leaves only Com1, which then
// displays the new week.
void TForm1::ZikanKeika()
{
    ShowStatus();
    ++week;
    Com1->setCaption(scene_text::next);
    Com2->hide();
    Com3->hide();
    scene = nextweek;
}
