#include "core/Keyboard.h"

#include "core/Controls.h"
#include "core/WindowPeer.h"

Keyboard::Keyboard(WindowPeer& peer, std::function<void(Control&)> press)
    : m_peer(peer)
    , m_press(std::move(press))
{
}

bool Keyboard::down(Key key, bool autoRepeat)
{
    return down(key, autoRepeat, m_peer.focusedControl());
}

bool Keyboard::up(Key key)
{
    return up(key, m_peer.focusedControl());
}

bool Keyboard::down(Key key, bool autoRepeat, Control* target)
{
    State& state = m_keys[index(key)];
    if (autoRepeat || state.down) {
        // A repeat, also of a press that went to another window: nothing,
        // and the toolkit must not act on it either.
        state.down = true;
        return true;
    }
    state.down = true;
    state.taken = target && target->takesFocus();
    if (!state.taken)
        return false;
    if (key == Key::Enter) {
        m_press(*target);
    } else {
        letGoOfHeldControl();
        m_held = target;
        m_peer.setHeldDown(*target, true);
    }
    return true;
}

bool Keyboard::up(Key key, Control* target)
{
    State& state = m_keys[index(key)];
    const bool taken = state.taken;
    state = State{};
    if (key != Key::Space || !m_held)
        return taken;
    Control* held = m_held;
    letGoOfHeldControl();
    // Released elsewhere than where it went down, it presses nothing.
    if (held == target && held->takesFocus())
        m_press(*held);
    return true;
}

void Keyboard::lost()
{
    m_keys = {};
    letGoOfHeldControl();
}

void Keyboard::letGoOfHeldControl()
{
    if (!m_held)
        return;
    Control* held = m_held;
    m_held = nullptr;
    m_peer.setHeldDown(*held, false);
}
