// The weekly activities and the random heroine picture they show.
#include "shell/Unit1.h"

#include "game/ActivityTables.h"
#include "platform/Label.h"
#include "platform/RandomSource.h"

namespace {

constexpr const char* heroinePictures[] = {"files/poko1.png", "files/poko2.png", "files/poko3.png"};

} // namespace

void TForm1::PokoImageChange()
{
    random->reseed();
    LoadPicture(heroinePictures[random->below(3)]);
}

void TForm1::PerformActivity(const Activity& activity)
{
    PokoImageChange();
    // The reaction is the generator's next draw, without another reseed.
    const Reaction& reaction = activity.reactions[random->below(4)];
    Message->setCaption(QString::fromUtf8(reaction.line));
    this->*activity.first += reaction.first;
    this->*activity.second += reaction.second;
    ZikanKeika();
}
