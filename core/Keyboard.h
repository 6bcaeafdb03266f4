#pragma once

#include <array>
#include <cstddef>
#include <functional>

class Control;
class WindowPeer;

// The keys that press the control with the keyboard focus, as every platform
// hands them to the window. The keypad's Enter is Enter.
enum class Key { Enter, Space };

// What the keys that press controls do, on every platform alike. A backend
// hands each down and up of these keys here, wherever the focus is in the
// program (the error box included), with its own word for a repeat of a held
// key; these rules decide what comes of it, and the backend does nothing more
// with an event they took.
//
// - Enter presses the focused control as it goes down; Space holds it down
//   (drawn pushed) and presses it as it comes up on the same control, as a
//   push button does. The control is any shown one that answers presses: a
//   button, or the title picture.
// - A key held down presses once. Neither its repeats nor anything else
//   until it comes up do anything, wherever the focus has gone meanwhile: a
//   held Enter that started the game does not also press the button that
//   took the focus, and one that opened the error box does not answer it.
// - Where the focus is not on one of the window's controls (the error box
//   has it, say), a fresh key is the toolkit's to handle.
class Keyboard
{
public:
    // Presses go to press; the focus is asked of peer, and peer draws a held
    // control pushed.
    Keyboard(WindowPeer& peer, std::function<void(Control&)> press);

    // A key went down; autoRepeat is the platform's word that this is a
    // repeat of a key already down. It goes to the control with the focus,
    // or to target where the platform handed it to a control of its own
    // choosing (an event sent straight to it); nullptr: to no control of the
    // window. Returns whether the rules took it.
    bool down(Key key, bool autoRepeat);
    bool down(Key key, bool autoRepeat, Control* target);
    // A key came up, at the control with the focus or at target. Returns
    // whether the rules took it.
    bool up(Key key);
    bool up(Key key, Control* target);
    // The keyboard went elsewhere (another window or program, a grab): every
    // key is taken as up, and a held control comes back up unpressed.
    void lost();

    // Whether the key is down as far as the window knows.
    bool isDown(Key key) const { return m_keys[index(key)].down; }

private:
    struct State
    {
        bool down = false;
        // Whether its last fresh press was taken by these rules, and so its
        // release is too.
        bool taken = false;
    };
    static std::size_t index(Key key) { return key == Key::Enter ? 0 : 1; }
    void letGoOfHeldControl();

    WindowPeer& m_peer;
    std::function<void(Control&)> m_press;
    std::array<State, 2> m_keys{};
    // The control Space holds down, until it comes up.
    Control* m_held = nullptr;
};
