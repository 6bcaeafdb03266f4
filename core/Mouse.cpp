/*
 * Turns raw presses and releases into control presses by the rules in Mouse.h.
 */
#include "core/Mouse.h"

#include "core/Controls.h"

Mouse::Mouse(std::function<void(Control&)> press)
    : m_press(std::move(press))
{
}

bool Mouse::down(Control& target, int clickCount)
{
    const bool firstOfSeries = clickCount <= 1;
    if (firstOfSeries)
        m_seriesStart = &target;
    if (!target.isVisible())
        return false;
    // A picture keeps a press only on the first click of a series, and one that answers no clicks
    // clears it.
    if (target.kind() == Control::Kind::Image) {
        m_pressed = firstOfSeries && target.answersClicks() ? &target : nullptr;
        return m_pressed != nullptr;
    }
    // A button takes a later click only when its series began on it.
    return firstOfSeries || m_seriesStart == &target;
}

void Mouse::up(Control* target)
{
    Control* pressed = m_pressed;
    m_pressed = nullptr;
    if (pressed && pressed == target)
        m_press(*pressed);
}
