// The weekly activities and the random heroine picture they show.
#include "shell/Unit1.h"

#include "game/ActivityTables.h"
#include "game/MoodValues.h"
#include "core/Controls.h"
#include "core/RandomSource.h"

namespace {

constexpr const char* heroinePictures[] = {"files/poko1.png", "files/poko2.png", "files/poko3.png"};

} // namespace

void TForm1::PokoImageChange()
{
    random->reseed();
    Image1->loadFromFile(heroinePictures[random->below(3)]);
}

void TForm1::PerformActivity(int k)
{
    const Activity& activity = *activity::byButton[k - 1];
    PokoImageChange();
    // The reaction is the generator's next draw, without another reseed.
    const Reaction& reaction = activity.reactions[random->below(4)];
    Message->setCaption(reaction.line);
    moodValue(*this, activity.first) += reaction.first;
    moodValue(*this, activity.second) += reaction.second;
    ZikanKeika();
}
