#pragma once

#include "shell/Unit1.h"
#include "support/Driver.h"
#include "support/PlayFolder.h"
#include "support/ScriptedRandom.h"

#include <doctest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// A picture as the game holds it, compared by its pixels.
bool samePicture(const Picture& a, const Picture& b);
// A picture file of the working folder's files/, decoded as the game decodes it.
Picture pictureFile(const std::string& name);

// The real main window with a scripted random source, shown. Every error box
// it opens is answered; one the test did not take (takeErrorBoxes) fails the
// test when the game ends.
struct Game
{
    Game();
    ~Game();

    // Declared first, so that it outlives the window.
    ErrorBoxWatcher errorBoxes;
    std::unique_ptr<TForm1> form;
    ScriptedRandom* random;

    // A left click in the middle of a control, as the player makes it.
    void click(const Control* control) const;
    void clickTitle() const;
    // Button 1, 2 or 3.
    PushButton* button(int number) const;
    // Presses Com1 until the story has played up to step n (sinkou == n + 1),
    // choosing the first activity at each choice.
    void playStoryTo(int step) const;
    // The visible buttons, in tab order, and their captions.
    std::vector<PushButton*> visibleButtons() const;
    std::vector<std::string> visibleCaptions() const;
    std::string message() const;
    // st1 to st4.
    std::array<int, 4> moods() const;
    // What Status1 to Status4 show.
    std::array<std::string, 4> moodTexts() const;
    // Everything a click can change: the fields, the texts, the buttons, the
    // picture and the message's place. Equal snapshots mean nothing changed.
    std::vector<std::string> snapshot() const;
    // The error boxes seen so far, now taken as expected.
    std::vector<ErrorBoxSeen> takeErrorBoxes() { return errorBoxes.take(); }
};

// A game past its title click, playing in a working folder of its own that
// holds the pictures (or none, with withFiles false).
struct StartedGame : Game
{
    explicit StartedGame(bool withFiles = true);

    PlayFolder folder;
};

// Hears what the window tells its screen reader: each announcement as the
// game made it, and what the platform gave the screen reader for it.
class Listener
{
public:
    explicit Listener(Form& form);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    const std::vector<std::string>& heard() const { return m_heard; }
    // What the platform's screen-reader channel held after each one.
    const std::vector<std::string>& delivered() const { return m_delivered; }
    void clear()
    {
        m_heard.clear();
        m_delivered.clear();
    }

private:
    Form& m_form;
    std::vector<std::string> m_heard;
    std::vector<std::string> m_delivered;
};

// A text for a doctest message: the strings of a list, each in quotes.
std::string listed(const std::vector<std::string>& texts);

// Lists and mood values print as such in a failed check.
template <>
struct doctest::StringMaker<std::vector<std::string>>
{
    static doctest::String convert(const std::vector<std::string>& texts) { return listed(texts).c_str(); }
};

template <>
struct doctest::StringMaker<std::array<int, 4>>
{
    static doctest::String convert(const std::array<int, 4>& values)
    {
        std::string text = "{";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += (i ? ", " : "") + std::to_string(values[i]);
        return (text + "}").c_str();
    }
};
