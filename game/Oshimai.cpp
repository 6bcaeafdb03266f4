// The oshimai phase: one press of any button while everything is ending.
#include "shell/Unit1.h"

#include "game/DespairTable.h"
#include "game/MoodValues.h"
#include "game/Scene.h"
#include "game/SceneTexts.h"
#include "core/RandomSource.h"

#include <algorithm>
#include <iterator>

void TForm1::OshimaiCommand()
{
    Scene next;
    // The counter starts at 1 (set by Collapse in StoryStep) and rises once per despair line, so
    // the resignation line comes on the twenty-first press, and the next Com1 press returns to the
    // story.
    if (oshimaisinkou == oshimaiphase::lastCount) {
        Message->setCaption(oshimaiphase::resignation);
        next = story;
    } else {
        random->reseed();
        // Draws one of the ten lines; unused cut slots default to an amount of 0, so subtracting
        // them changes nothing.
        const oshimaiphase::Despair& row = oshimaiphase::despair[random->below(std::size(oshimaiphase::despair))];
        Message->setCaption(row.line);
        for (const oshimaiphase::Cut& cut : row.cuts)
            moodValue(*this, cut.mood) -= cut.amount;
        ++oshimaisinkou;
        // The week advances when the counter becomes 5, 12 or 18, which is three weeks over the
        // phase.
        if (std::find(std::begin(oshimaiphase::weekSteps), std::end(oshimaiphase::weekSteps), oshimaisinkou) != std::end(oshimaiphase::weekSteps))
            ++week;
        ShowStatus();
        next = oshimainext;
    }
    // Both branches leave only Com1 shown; in oshimainext it shows the week and reopens the
    // three-button prompt.
    Com1->setCaption(scene_text::next);
    Com2->hide();
    Com3->hide();
    scene = next;
}
