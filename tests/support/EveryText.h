#pragma once

// Every text the game shows, as Qt strings, from the tests' one list of them
// (tests/expected/texts.rows and the designed captions of layout.rows).

#include "expected/Expected.h"

#include <QString>
#include <QStringList>

namespace every_text {

// The story's lines, step by step; step 42's empty text aside.
inline QStringList storyLines()
{
    QStringList lines;
    for (const expected::Numbered& row : expected::storyLines) {
        if (*row.text)
            lines << QString::fromUtf8(row.text);
    }
    return lines;
}

// The twelve reactions of the three activities.
inline QStringList reactions()
{
    QStringList lines;
    for (const expected::Reaction& row : expected::reactions)
        lines << QString::fromUtf8(row.line);
    return lines;
}

// The ten lines of despair.
inline QStringList despair()
{
    QStringList lines;
    for (const expected::Numbered& row : expected::despair)
        lines << QString::fromUtf8(row.text);
    return lines;
}

// What the scene machine puts into the message: the choice's question, the
// next week, the oshimai choice's question.
inline QStringList sceneMessages()
{
    return {QString::fromUtf8(expected::text::choiceMessage), QString::fromUtf8(expected::text::nextWeek),
            QString::fromUtf8(expected::text::oshimaiMessage)};
}

// Everything the message label shows, its designed caption first.
inline QStringList messages()
{
    return QStringList{QString::fromUtf8(expected::controlRow("Message").caption)} + storyLines() + reactions()
        + sceneMessages() + despair() + QStringList{QString::fromUtf8(expected::text::resignation)};
}

// The week label's texts, from its designed caption on.
inline QStringList weeks()
{
    QStringList texts;
    for (const expected::Numbered& row : expected::weeks)
        texts << QString::fromUtf8(row.text);
    return texts;
}

// Every caption a button takes after the title click.
inline QStringList buttonCaptions()
{
    QStringList captions{QString::fromUtf8(expected::text::next), QString::fromUtf8(expected::text::oshimaiCaption)};
    for (const expected::Numbered& row : expected::choiceCaptions)
        captions << QString::fromUtf8(row.text);
    return captions;
}

// The prefixes of Status1 to Status4.
inline QStringList moodPrefixes()
{
    QStringList prefixes;
    for (const expected::Numbered& row : expected::moodPrefixes)
        prefixes << QString::fromUtf8(row.text);
    return prefixes;
}

} // namespace every_text
