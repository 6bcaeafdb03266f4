#pragma once

#include "core/Controls.h"
#include "core/Geometry.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Tells a screen reader, in one notification at the end of each handler, what
// the player now sees that was not there before: a new picture's description,
// changed label texts, and the captions of a choice that opened. Screen
// readers ignore a label's text change, and a focused button's new caption
// reaches them as something they cannot speak, so without this a blind
// player hears nothing of the story.
//
// It reads the window's controls in their creation order, which is the order
// a sighted player reads them in: picture, labels, then buttons. The wording
// is the same on every platform; the window hands it to its platform.
class Announcer
{
public:
    // What it says when a press showed nothing new.
    static constexpr const char* nothingNew = "変化なし";

    // What the window's controls show now counts as already seen. The
    // controls and the window's client size are read at every handler's end.
    Announcer(const ControlList& controls, const Size& clientSize);

    // A control of the window was pressed by the player (mouse, keyboard or an
    // assistive technology's action).
    void notePress() { m_pressed = true; }
    // A handler ended: what to announce of what changed since the last time,
    // or "" for nothing.
    std::string handlerEnded();
    // The window has handed that text to its platform.
    void delivered(const std::string& text);
    // A handler failed: its error box tells the player, so what it changed is
    // taken as seen without a word.
    void handlerFailed();

    // The text of the last notification ("" before the first).
    const std::string& lastAnnouncement() const { return m_last; }
    // Hears each notification as it is given (for tests).
    std::function<void(const std::string&)> onAnnounced;

private:
    // What each control or group of controls says, in reading order; a
    // control that is hidden or covered by a picture says "". The first of
    // each pair names the control or group.
    std::vector<std::pair<std::string, std::string>> view() const;

    const ControlList& m_controls;
    const Size& m_clientSize;
    std::vector<std::pair<std::string, std::string>> m_seen;
    std::string m_last;
    bool m_pressed = false;
};

// A text as it is read aloud: each CR LF becomes a pause.
std::string spokenLines(const std::string& text);
