/*
 * Keeps what the window shows and tells its peer each change; the peer draws it and reports input
 * back. Event handlers run through runHandler, whose three steps here do three things: refuse a
 * handler while the error box is up, hand the announcer's words to the peer when one ends, and
 * turn a failure into the error box. keepFocus runs after show and after each press that reaches
 * its handler.
 */
#include "core/Form.h"

#include "core/Announcer.h"
#include "core/CaughtError.h"

// The peer is made from the form before the keyboard, which is bound to it; m_peer is declared
// ahead of m_keyboard, so this order holds.
Form::Form(int clientWidth, int clientHeight, const WindowPeerFactory& makePeer)
    : m_clientSize{clientWidth, clientHeight}
    , m_peer(makePeer(*this))
    , m_keyboard(*m_peer, [this](Control& control) { press(control); })
{
}

Form::~Form() = default;

void Form::setCaption(std::string caption)
{
    m_caption = std::move(caption);
    m_peer->windowChanged();
}

void Form::setIcon(const Picture& icon)
{
    m_peer->setIcon(icon);
}

void Form::setColours(Colour face, Colour text)
{
    m_face = face;
    m_text = text;
    m_peer->windowChanged();
}

void Form::adopt(std::unique_ptr<Control> control)
{
    m_controls.push_back(std::move(control));
    Control& added = *m_controls.back();
    m_peer->controlAdded(added);
    // Only a label takes the window's font, and only as it is adopted: a later setFont leaves
    // labels already made as they are.
    if (added.kind() == Control::Kind::Label)
        static_cast<Label&>(added).setFont(m_font);
}

Picture Form::embeddedPicture(const char* name) const
{
    return m_peer->embeddedPicture(name);
}

void Form::startAnnouncing()
{
    m_announcer = std::make_unique<Announcer>(m_controls, m_clientSize);
}

void Form::show()
{
    m_shown = true;
    m_peer->show();
    keepFocus();
}

Control* Form::pictureAt(int x, int y) const
{
    // From the last control back, because each lies above those made before it.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        Control& control = **it;
        const Rect& r = control.geometry();
        if (control.kind() == Control::Kind::Image && control.isVisible() && x >= r.left && y >= r.top
            && x < r.left + r.width && y < r.top + r.height)
            return &control;
    }
    return nullptr;
}

void Form::keepFocus()
{
    if (m_errorBoxShowing)
        return;
    Control* focused = m_peer->focusedControl();
    if (focused && focused->takesFocus())
        return;
    // One past the focused control; when the focus is on none of the window's controls, the search
    // starts at the first. With five controls and the focus on index 2, the order tried is 3, 4,
    // 0, 1, 2.
    std::size_t from = 0;
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        if (m_controls[i].get() == focused)
            from = i + 1;
    }
    for (std::size_t step = 0; step < m_controls.size(); ++step) {
        Control& next = *m_controls[(from + step) % m_controls.size()];
        if (next.takesFocus()) {
            m_peer->setFocus(next);
            return;
        }
    }
}

bool Form::allowsResize(int width, int height)
{
    if (Size{width, height} == m_clientSize)
        return true;
    if (!canResize)
        return true;
    // A query that cannot run (behind the error box) or fails keeps the size.
    bool allow = true;
    const bool asked = runHandler([&] { canResize(this, width, height, allow); });
    return asked && allow;
}

void Form::press(Control& control)
{
    if (!control.isVisible() || !control.answersClicks())
        return;
    if (m_announcer)
        m_announcer->notePress();
    runHandler([&control] { control.onClick(&control); });
    keepFocus();
}

bool Form::refusesHandlers()
{
    if (!m_errorBoxShowing)
        return false;
    if (m_announcer)
        m_announcer->handlerFailed();
    return true;
}

void Form::handlerEnded()
{
    if (!m_announcer)
        return;
    const std::string said = m_announcer->handlerEnded();
    // An empty text means nothing needs saying; delivered follows only a text the peer was handed.
    if (said.empty())
        return;
    m_peer->announce(said);
    m_announcer->delivered(said);
}

void Form::handlerFailed()
{
    if (m_announcer)
        m_announcer->handlerFailed();
    // Called only from runHandler's catch block, so currentError still sees the exception being
    // handled.
    showErrorBox(currentError());
}

void Form::showErrorBox(const ErrorReport& report)
{
    // One box at a time: a press that reaches the window behind the box (an
    // assistive technology's action, say) is refused by runHandler. The flag
    // is down again once the platform says the box has closed, which a
    // platform whose box blocks says before showErrorBox returns.
    if (m_errorBoxShowing)
        return;
    m_errorBoxShowing = true;
    m_peer->showErrorBox(m_peer->programTitle(), report);
}

void Form::controlChanged(Control& control, Control::Change what)
{
    m_peer->controlChanged(control, what);
}

Size Form::textExtent(const Label& label) const
{
    return m_peer->textExtent(label);
}

Picture Form::loadPicture(const char* path) const
{
    return m_peer->loadPicture(path);
}
