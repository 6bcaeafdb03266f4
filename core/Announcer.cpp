/*
 * Turns what a list of controls shows into text to be spoken. view() reduces the controls to an
 * ordered list of keyed parts: an image's description, a label's lines, one entry for each reading
 * group, and one entry for the buttons. The constructor keeps one such view; handlerEnded builds a
 * fresh one, joins the parts that differ from the kept view, and keeps the new one. handlerFailed
 * only brings the kept view up to date without speaking, and delivered records the text that was
 * spoken and hands it to onAnnounced.
 */
#include "core/Announcer.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// The last character of a UTF-8 text.
std::string_view lastCharacter(std::string_view text)
{
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so start - 1 is the lead byte. For "あ"
    // (three bytes) start goes from 3 to 1, and the whole string is returned.
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    // If every byte is a continuation byte, start reaches 0 and the whole text is returned.
    return start > 0 ? text.substr(start - 1) : text;
}

bool endsInPause(std::string_view text)
{
    static constexpr std::string_view pauses[] = {"、", "。", "，", "．", "！", "？", "!", "?", "…", "』", "」"};
    if (text.empty())
        return false;
    const std::string_view last = lastCharacter(text);
    return std::find(std::begin(pauses), std::end(pauses), last) != std::end(pauses);
}

// Joins two spoken pieces with a pause, unless the first already ends in one.
void appendWithPause(std::string& text, const std::string& next, std::string_view pause)
{
    if (next.empty())
        return;
    // If the text already ends in a pause, a space joins the pieces instead: "はい。" then "つぎ" gives
    // "はい。 つぎ". An empty next adds nothing, so parts that are hidden leave no stray pauses.
    if (text.empty())
        text = next;
    else
        text += (endsInPause(text) ? std::string(" ") : std::string(pause)) + next;
}

// Whether a picture created after the control at index lies over all of it.
bool covered(const ControlList& controls, const Size& client, std::size_t index)
{
    const Rect window{0, 0, client.width, client.height};
    const Rect area = controls[index]->geometry().intersected(window);
    // Only controls later in the list count as being above this one, and only a visible image that
    // holds the whole clipped area on its own covers it.
    for (std::size_t i = index + 1; i < controls.size(); ++i) {
        const Control& above = *controls[i];
        if (above.kind() == Control::Kind::Image && above.isVisible()
            && above.geometry().intersected(window).contains(area))
            return true;
    }
    return false;
}

// "たのしさ：75" is read "たのしさ 75": the colon only separates name and value.
std::string spokenNameAndValue(std::string_view caption)
{
    static constexpr std::string_view colon = "：";
    std::string spoken;
    // Each "：" is replaced by a space. A caption without a colon comes back unchanged.
    for (;;) {
        const std::size_t at = caption.find(colon);
        spoken += caption.substr(0, at);
        if (at == std::string_view::npos)
            return spoken;
        spoken += ' ';
        caption.remove_prefix(at + colon.size());
    }
}

} // namespace

std::string spokenLines(const std::string& text)
{
    std::string spoken;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", from);
        // Lines split at CRLF are joined with "、". Empty lines add nothing, and neither does an
        // empty text.
        appendWithPause(spoken, text.substr(from, end == std::string::npos ? std::string::npos : end - from), "、");
        if (end == std::string::npos)
            return spoken;
        from = end + 2;
    }
}

// view() reads m_controls and m_clientSize, so those two members must be declared before m_seen,
// because members are initialised in declaration order.
Announcer::Announcer(const ControlList& controls, const Size& clientSize)
    : m_controls(controls)
    , m_clientSize(clientSize)
    , m_seen(view())
{
}

std::vector<std::pair<std::string, std::string>> Announcer::view() const
{
    const ControlList& controls = m_controls;
    std::vector<std::pair<std::string, std::string>> parts;
    std::vector<std::string> captions;
    std::size_t captionsAt = 0;
    bool haveButtons = false;

    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& control = *controls[i];
        const std::string key = std::to_string(i);
        // A hidden or covered control keeps its part but with empty text, so the parts stay in the
        // same positions from one view to the next.
        const bool seen = control.isVisible() && !covered(controls, m_clientSize, i);
        switch (control.kind()) {
        case Control::Kind::Image:
            parts.emplace_back(key, seen ? static_cast<const Image&>(control).description() : std::string());
            break;
        case Control::Kind::Label: {
            const auto& label = static_cast<const Label&>(control);
            const std::string text = seen ? label.caption() : std::string();
            if (label.readingGroup().empty()) {
                parts.emplace_back(key, spokenLines(text));
                break;
            }
            // The members of a group are read together, where the first stands.
            const std::string groupKey = "group " + label.readingGroup();
            auto group = std::find_if(parts.begin(), parts.end(), [&](const auto& part) { return part.first == groupKey; });
            // The group's part is placed where its first member stands; the members that come
            // later append to it.
            if (group == parts.end())
                group = parts.insert(parts.end(), {groupKey, std::string()});
            appendWithPause(group->second, spokenNameAndValue(text), "、");
            break;
        }
        case Control::Kind::PushButton:
            if (!haveButtons) {
                haveButtons = true;
                captionsAt = parts.size();
                parts.emplace_back("buttons", std::string());
            }
            // Button captions are collected whenever the button is visible; being covered does not
            // remove them.
            if (control.isVisible())
                captions.push_back(static_cast<const PushButton&>(control).caption());
            break;
        }
    }
    // The buttons are worth a word when they offer a choice; the one button
    // that moves the story on is always the same.
    if (haveButtons && captions.size() > 1) {
        std::string offered;
        for (const std::string& caption : captions)
            appendWithPause(offered, caption, "、");
        parts[captionsAt].second = offered;
    }
    return parts;
}

std::string Announcer::handlerEnded()
{
    const auto now = view();
    std::string text;
    for (std::size_t i = 0; i < now.size(); ++i) {
        // Parts are compared by position; any part beyond the old view's length counts as changed.
        const bool changed = i >= m_seen.size() || m_seen[i] != now[i];
        if (changed)
            appendWithPause(text, now[i].second, "。");
    }
    m_seen = now;
    const bool pressed = m_pressed;
    m_pressed = false;
    // A press that changed nothing still gets a reply, nothingNew.
    if (text.empty() && pressed)
        text = nothingNew;
    return text;
}

void Announcer::delivered(const std::string& text)
{
    m_last = text;
    if (onAnnounced)
        onAnnounced(text);
}

void Announcer::handlerFailed()
{
    // Takes in the changes the failed handler made, so that the next handlerEnded does not
    // announce them.
    m_seen = view();
    m_pressed = false;
}
