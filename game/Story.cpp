// Plays one row of the story script.
#include "shell/Unit1.h"

#include "game/Scene.h"
#include "game/StoryScript.h"
#include "core/Controls.h"

// Ties the bounds check in StoryStep to the script's 42 rows.
static_assert(storyscript::stepCount == 42, "the story has 42 steps");

void TForm1::StoryStep()
{
    // sinkou counts from 1; any value outside 1 to 42, such as 43 after the last row, plays
    // nothing.
    if (sinkou < 1 || sinkou > storyscript::stepCount)
        return;
    const storyscript::Row& row = storyscript::script[sinkou - 1];

    // A row that opens a choice only hands over to the prompt; its other fields are not played.
    switch (row.opens) {
    case storyscript::Opens::ActivityChoice:
        Koudoustart();
        return;
    case storyscript::Opens::OshimaiChoice:
        Oshimaistart();
        return;
    case storyscript::Opens::Nothing:
        break;
    }

    // A messageTop of 0 leaves the message where it is.
    if (row.messageTop != 0)
        Message->setTop(row.messageTop);
    // A picture that fails to load ends the step here, by its exception.
    if (row.picture)
        Image1->loadFromFile(row.picture);
    if (row.line)
        Message->setCaption(row.line);

    // Collapse sets all four values to 1 and starts the counter that OshimaiCommand counts up to
    // lastCount; End hides Com1 and sets the ended scene, which Com1Click ignores.
    switch (row.after) {
    case storyscript::After::Collapse:
        st1 = 1;
        st2 = 1;
        st3 = 1;
        st4 = 1;
        ShowStatus();
        oshimaisinkou = 1;
        break;
    case storyscript::After::End:
        Com1->hide();
        scene = ended;
        break;
    case storyscript::After::Nothing:
        break;
    }
}
