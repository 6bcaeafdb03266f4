// The scene machine: what the title click and each button press do.
#include "shell/Unit1.h"

#include "game/ActivityTables.h"
#include "game/Scene.h"
#include "game/SceneTexts.h"
#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/PushButton.h"
#include "platform/RandomSource.h"

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

void TForm1::TitleClick(QObject*)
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

void TForm1::Com1Click(QObject*)
{
    random->reseed();
    switch (scene) {
    case story:
        StoryStep();
        ++sinkou;
        break;
    case choice:
        PerformActivity(activity::tanoshimu);
        break;
    case nextweek:
        ZikanHyouji();
        Message->setCaption(text(scene_text::nextWeek));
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

void TForm1::Com2Click(QObject*)
{
    random->reseed();
    if (scene == choice)
        PerformActivity(activity::enjoy);
    else if (scene == oshimai)
        OshimaiCommand();
}

void TForm1::Com3Click(QObject*)
{
    random->reseed();
    if (scene == choice)
        PerformActivity(activity::nonki);
    else if (scene == oshimai)
        OshimaiCommand();
}

void TForm1::Koudoustart()
{
    Message->setCaption(text(scene_text::choiceMessage));
    Com1->show();
    Com2->show();
    Com3->show();
    Com1->setText(text(scene_text::choiceCaptions[0]));
    Com2->setText(text(scene_text::choiceCaptions[1]));
    Com3->setText(text(scene_text::choiceCaptions[2]));
    scene = choice;
}

void TForm1::Oshimaistart()
{
    Message->setCaption(text(scene_text::oshimaiMessage));
    Com1->show();
    Com2->show();
    Com3->show();
    Com1->setText(text(scene_text::oshimaiCaption));
    Com2->setText(text(scene_text::oshimaiCaption));
    Com3->setText(text(scene_text::oshimaiCaption));
    scene = oshimai;
}

void TForm1::ZikanKeika()
{
    ShowStatus();
    ++week;
    Com1->setText(text(scene_text::next));
    Com2->hide();
    Com3->hide();
    scene = nextweek;
}
