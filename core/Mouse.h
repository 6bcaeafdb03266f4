#pragma once

#include <functional>

class Control;

// What the mouse's left button (or a tap) does to the window's controls, on
// every platform alike. A backend hands each press and release to the control
// under it, found by its toolkit for the controls that are windows or
// elements of their own, or by Form::pictureAt for the pictures that the
// window draws itself, with the platform's count of the click in its series
// (1, then 2 for the second click of a double click).
//
// - A picture is clicked by a press and a release on it. The second click of
//   a double click on a picture does nothing: a double click there is one
//   click. A picture that answers no clicks swallows them.
// - A button takes a press as its toolkit does (drawn pushed, clicked as it
//   comes up over it, which the toolkit reports through Control::press), and
//   a double click on it is two presses; but the second click of a series
//   whose first landed elsewhere (on the title, which that click hid) is not
//   its to take.
// - A hidden control takes nothing.
class Mouse
{
public:
    explicit Mouse(std::function<void(Control&)> press);

    // The button went down on target. Returns whether target takes the
    // press: a button that does not must not react to it at all.
    bool down(Control& target, int clickCount);
    // The button came up over target; nullptr: over no control of the
    // window, or outside it.
    void up(Control* target);
    // The platform took the mouse away (its capture went elsewhere): the
    // press in progress comes to nothing.
    void lost() { m_pressed = nullptr; }

private:
    std::function<void(Control&)> m_press;
    // The picture a press went down on, until it comes up.
    Control* m_pressed = nullptr;
    // Where the first click of the current series landed.
    const Control* m_seriesStart = nullptr;
};
