#include "core/Form.h"

#include "core/Announcer.h"
#include "core/HandlerGuard.h"
#include "core/WindowPeer.h"

Form::Form(int clientWidth, int clientHeight)
    : m_clientSize{clientWidth, clientHeight}
    , m_peer(makeWindowPeer(*this))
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
    if (added.kind() == Control::Kind::Label)
        static_cast<Label&>(added).setFont(m_font);
}

void Form::startAnnouncing()
{
    m_announcer = std::make_unique<Announcer>(*this);
}

void Form::show()
{
    m_shown = true;
    m_peer->show();
}

bool Form::allowsResize(int width, int height)
{
    if (Size{width, height} == m_clientSize)
        return true;
    if (!canResize)
        return true;
    // A query that cannot run (behind the error box) or fails keeps the size.
    bool allow = true;
    bool asked = false;
    guarded(*this, [&] {
        canResize(this, width, height, allow);
        asked = true;
    });
    return asked && allow;
}

void Form::showErrorBox(const ErrorReport& report)
{
    // One box at a time: a press that reaches the window behind the box (an
    // assistive technology's action, say) is refused by guarded().
    m_errorBoxShowing = true;
    struct Lowered
    {
        bool& flag;
        ~Lowered() { flag = false; }
    } lowered{m_errorBoxShowing};
    m_peer->showErrorBox(programTitle(), report);
}

void Form::controlChanged(Control& control, Control::Change what)
{
    m_peer->controlChanged(control, what);
}
