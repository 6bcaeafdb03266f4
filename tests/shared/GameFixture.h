#pragma once

#include "core/WindowPeer.h"
#include "shared/ScriptedRandom.h"
#include "shell/Unit1.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The real main window with a scripted random source whose draws beyond the
// script count up (see ScriptedRandom::cycleWhenEmpty), shown, and what the
// tests read of it. Every suite plays the game through one of these: the
// suite gives the window its peer (the platform's, or a fake) and says how a
// click reaches a control (the platform's input, or a plain press).
class GameFixture
{
public:
    using Click = std::function<void(const Control& control)>;

    GameFixture(const WindowPeerFactory& makePeer, Click click);
    GameFixture(const GameFixture&) = delete;
    GameFixture& operator=(const GameFixture&) = delete;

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

private:
    Click m_click;
};
