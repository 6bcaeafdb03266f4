// The browser's window peer: the form is a box on the page and each control
// an element in it, made and changed by the page script (page/page.js).
// Everything here runs on the page's one thread; a press that loads a
// picture waits for the network without blocking the page (see
// loadPicture), and the page keeps the press's changes off the screen until
// the press has ended.
#include "core/Application.h"
#include "core/ErrorBoxLayout.h"
#include "core/Form.h"
#include "backends/web/NetworkReasons.h"
#include "backends/web/WebPicture.h"

#include "core/pictures/PictureCheck.h"
#include "core/pictures/PictureLoad.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// clang-format off
EM_JS(void, page_add, (int id, int kind), { WenderlowPage.add(id, kind); });
EM_JS(void, page_visible, (int id, int visible), { WenderlowPage.setVisible(id, !!visible); });
EM_JS(void, page_geometry, (int id, int left, int top, int width, int height),
      { WenderlowPage.setGeometry(id, left, top, width, height); });
EM_JS(void, page_label_text, (int id, const char* text), { WenderlowPage.setLabelText(id, UTF8ToString(text)); });
EM_JS(void, page_button_text, (int id, const char* text), { WenderlowPage.setButtonText(id, UTF8ToString(text)); });
EM_JS(void, page_font, (int id, int pixelHeight, int bold), { WenderlowPage.setFont(id, pixelHeight, !!bold); });
EM_JS(void, page_picture, (int id, const void* pixels, int width, int height, const char* description),
      { WenderlowPage.setPicture(id, pixels, width, height, UTF8ToString(description)); });
EM_JS(void, page_name, (int id, const char* name, const char* description),
      { WenderlowPage.setName(id, UTF8ToString(name), UTF8ToString(description)); });
EM_JS(void, page_pressable, (int id), { WenderlowPage.setPressable(id); });
EM_JS(int, page_focused, (), { return WenderlowPage.focused(); });
EM_JS(void, page_focus, (int id), { WenderlowPage.focus(id); });
EM_JS(void, page_held_down, (int id, int down), { WenderlowPage.setHeldDown(id, !!down); });
EM_JS(void, page_key_answered, (int answer), { WenderlowPage.keyAnswered(answer); });
EM_JS(void, page_forget, (), { WenderlowPage.forget(); });
EM_JS(void, page_window, (const char* caption, int faceRed, int faceGreen, int faceBlue,
                          int textRed, int textGreen, int textBlue, int pixelHeight, int bold),
      { WenderlowPage.setWindow(UTF8ToString(caption), [faceRed, faceGreen, faceBlue],
                                [textRed, textGreen, textBlue], pixelHeight, !!bold); });
EM_JS(void, page_icon, (const void* pixels, int width, int height), { WenderlowPage.setIcon(pixels, width, height); });
EM_JS(void, page_measure, (const char* text, int pixelHeight, int bold, int* size),
      { const measured = WenderlowPage.measure(UTF8ToString(text), pixelHeight, !!bold);
        HEAP32[size >> 2] = measured[0]; HEAP32[(size >> 2) + 1] = measured[1]; });
EM_JS(void, page_show, (), { WenderlowPage.show(); });
EM_JS(void, page_announce, (const char* text), { WenderlowPage.announce(UTF8ToString(text)); });
EM_JS(void, page_error_box, (const char* title, const char* message, const char* lines, int textWidth), {
    WenderlowPage.showErrorBox(UTF8ToString(title), UTF8ToString(message), UTF8ToString(lines), textWidth);
});
// The page's size and the box's line height, in CSS pixels.
EM_JS(void, page_box_room, (int* out), {
    const room = WenderlowPage.boxRoom();
    HEAP32[out >> 2] = room[0]; HEAP32[(out >> 2) + 1] = room[1]; HEAP32[(out >> 2) + 2] = room[2];
});
EM_JS(int, page_box_text_width, (const char* text, int length), {
    return WenderlowPage.boxTextWidth(UTF8ToString(text, length));
});
EM_JS(int, page_program_title_length, (), { return lengthBytesUTF8(WenderlowPage.programTitle()); });
EM_JS(void, page_program_title, (char* out, int room), { stringToUTF8(WenderlowPage.programTitle(), out, room); });
EM_JS(int, page_address_length, (const char* path), {
    return lengthBytesUTF8(WenderlowPage.fullAddress(UTF8ToString(path)));
});
EM_JS(void, page_address, (const char* path, char* out, int room), {
    stringToUTF8(WenderlowPage.fullAddress(UTF8ToString(path)), out, room);
});
// Fetches the file for a press. The press waits here while the page goes on
// (Asyncify); the page refuses every other press meanwhile. Returns one of
// FetchOutcome; on success the bytes are in a block of malloc'd memory.
EM_ASYNC_JS(int, page_fetch, (const char* path, void** data, int* size, int* status), {
    return await WenderlowPage.fetchPicture(UTF8ToString(path), data, size, status);
});
// clang-format on

struct FetchedBytes
{
    void* data = nullptr;
    ~FetchedBytes() { std::free(data); }
};

std::string pageString(int length, void (*fill)(char*, int))
{
    std::string text(std::size_t(length) + 1, '\0');
    fill(text.data(), length + 1);
    text.resize(std::size_t(length));
    return text;
}

std::string fullAddress(const char* path)
{
    std::string text(std::size_t(page_address_length(path)) + 1, '\0');
    page_address(path, text.data(), int(text.size()));
    text.pop_back();
    return text;
}

// The form's premultiplied 0xAARRGGBB pixels as a canvas takes them: R, G,
// B, A in memory, not premultiplied.
std::vector<std::uint8_t> canvasPixels(const Picture& picture)
{
    std::vector<std::uint8_t> rgba(picture.pixels.size() * 4);
    std::uint8_t* out = rgba.data();
    for (const std::uint32_t pixel : picture.pixels) {
        const std::uint32_t a = pixel >> 24;
        std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (!picture.opaque && a != 0xFF) {
            const auto straight = [a](std::uint32_t c) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
            r = straight(r);
            g = straight(g);
            b = straight(b);
        }
        *out++ = std::uint8_t(r);
        *out++ = std::uint8_t(g);
        *out++ = std::uint8_t(b);
        *out++ = std::uint8_t(picture.opaque ? 0xFF : a);
    }
    return rgba;
}

// The box's parts beside and around its text, in CSS pixels, as
// page/page.css draws them: the frame, the title bar, the paddings, the
// icon and its gap, the row of the OK button.
constexpr int boxBesideText = 12 + 32 + 12 + 16;
constexpr int boxFrameWidth = 2;
constexpr int boxFrameHeight = 2 + 30 + 16 + 6 + 8 + 43;

// The one window of the program, for the page's calls at the end.
Form* theForm = nullptr;

class WebWindowPeer final : public WindowPeer
{
public:
    explicit WebWindowPeer(Form& form)
        : m_form(form)
    {
    }

    // The window's elements go with it, and the page's calls reach it no more.
    ~WebWindowPeer() override
    {
        if (theForm == &m_form)
            theForm = nullptr;
        page_forget();
    }

    void controlAdded(Control& control) override
    {
        const int id = int(m_controls.size());
        m_controls.push_back(&control);
        page_add(id, int(control.kind()));
        const Rect& r = control.geometry();
        page_geometry(id, r.left, r.top, r.width, r.height);
        page_visible(id, control.isVisible());
    }

    void controlChanged(Control& control, Control::Change what) override
    {
        const int id = idOf(control);
        switch (what) {
        case Control::Change::Visibility:
            page_visible(id, control.isVisible());
            break;
        case Control::Change::Geometry: {
            const Rect& r = control.geometry();
            page_geometry(id, r.left, r.top, r.width, r.height);
            break;
        }
        case Control::Change::Caption:
            if (control.kind() == Control::Kind::Label)
                page_label_text(id, static_cast<Label&>(control).caption().c_str());
            else
                page_button_text(id, static_cast<PushButton&>(control).caption().c_str());
            break;
        case Control::Change::Picture: {
            const auto& image = static_cast<Image&>(control);
            const Picture& picture = *image.picture();
            const std::vector<std::uint8_t> rgba = canvasPixels(picture);
            page_picture(id, rgba.data(), picture.width, picture.height, picture.description.c_str());
            break;
        }
        case Control::Change::Font: {
            const Font& font = static_cast<Label&>(control).font();
            page_font(id, font.pixelHeight, font.bold);
            break;
        }
        case Control::Change::Name: {
            const auto& image = static_cast<Image&>(control);
            page_name(id, image.accessibleName().c_str(), image.accessibleDescription().c_str());
            break;
        }
        }
    }

    void windowChanged() override
    {
        const Colour face = m_form.faceColour(), text = m_form.textColour();
        page_window(m_form.caption().c_str(), face.red, face.green, face.blue, text.red, text.green, text.blue,
                    m_form.font().pixelHeight, m_form.font().bold);
    }

    void setIcon(const Picture& icon) override
    {
        const std::vector<std::uint8_t> rgba = canvasPixels(icon);
        page_icon(rgba.data(), icon.width, icon.height);
    }

    Size textExtent(const Label& label) const override
    {
        int size[2] = {0, 0};
        page_measure(label.caption().c_str(), label.font().pixelHeight, label.font().bold, size);
        return {size[0], size[1]};
    }

    void show() override
    {
        windowChanged();
        // A picture that answers presses (the title) is a button to the
        // keyboard and to assistive technology, which the page makes it.
        for (std::size_t i = 0; i < m_controls.size(); ++i) {
            if (m_controls[i]->kind() == Control::Kind::Image && m_controls[i]->answersClicks())
                page_pressable(int(i));
        }
        page_show();
    }

    Control* focusedControl() const override { return control(page_focused()); }

    // After the press's other changes, as the page shows them: the control
    // is shown by then.
    void setFocus(Control& control) override { page_focus(idOf(control)); }

    void setHeldDown(Control& control, bool down) override { page_held_down(idOf(control), down); }

    void announce(const std::string& text) override
    {
        ++m_answers;
        page_announce(text.c_str());
    }

    void showErrorBox(const std::string& title, const ErrorReport& report) override
    {
        // Laid out as on the desktop: the text's width and line breaks from
        // the shared rules, and a path shortened in its middle when the whole
        // message would not fit the page. The page's box does not block: it
        // tells the form when it closes (wenderlow_error_box_closed), and the
        // form refuses presses until then.
        int room[3] = {0, 0, 0};
        page_box_room(room);
        const Size screen{room[0], room[1]};
        const int lineHeight = room[2];
        const Size margin = errorBoxMargin(screen);
        const TextWidth measure = [](std::string_view text) {
            return page_box_text_width(text.data(), int(text.size()));
        };
        const int width = errorBoxTextWidth(widestLine(report.message, measure), widestWord(report.message, measure),
                                            screen.width, screen.width - 2 * margin.width - boxFrameWidth,
                                            boxBesideText);
        const int textRoom = screen.height - 2 * margin.height - boxFrameHeight;
        const std::string shown = fittingErrorMessage(report, [&](const std::string& text) {
            return int(brokenLines(text, width, measure).size()) * lineHeight <= textRoom;
        });
        std::string lines;
        for (const std::string& line : brokenLines(shown, width, measure))
            lines += (lines.empty() ? "" : "\n") + line;
        ++m_answers;
        page_error_box(title.c_str(), shown.c_str(), lines.c_str(), width);
    }

    Picture embeddedPicture(const char* name) const override { return ::embeddedPicture(name); }

    Picture loadPicture(const char* path) const override
    {
        const std::string address = fullAddress(path);
        if (!hasPictureExtension(path))
            throw PictureError(address, pictureReason::unknownExtension());
        FetchedBytes fetched;
        int size = 0, status = 0;
        const auto outcome = FetchOutcome(page_fetch(path, &fetched.data, &size, &status));
        if (outcome != FetchOutcome::Fetched)
            throw PictureError(address, networkReason(outcome, status));
        std::string bytes(static_cast<const char*>(fetched.data), std::size_t(size));
        std::free(fetched.data);
        fetched.data = nullptr;
        return decodePicture(std::move(bytes), address, platformPictureDecoder());
    }

    std::string programTitle() const override
    {
        return pageString(page_program_title_length(), page_program_title);
    }

    Control* control(int id) const
    {
        return id >= 0 && std::size_t(id) < m_controls.size() ? m_controls[std::size_t(id)] : nullptr;
    }

    // How many times the window has told the player the outcome of a press:
    // words for the screen reader, or the error box. Every press ends in
    // one of them (Form::press), and so the page learns that a key pressed.
    int answers() const { return m_answers; }

private:
    int idOf(const Control& control) const
    {
        for (std::size_t i = 0; i < m_controls.size(); ++i) {
            if (m_controls[i] == &control)
                return int(i);
        }
        return -1;
    }

    Form& m_form;
    std::vector<Control*> m_controls;
    int m_answers = 0;
};

} // namespace

std::unique_ptr<WindowPeer> makeWindowPeer(Form& form)
{
    theForm = &form;
    return std::make_unique<WebWindowPeer>(form);
}

// What the page script calls.
extern "C" {

EMSCRIPTEN_KEEPALIVE void wenderlow_press(int id)
{
    if (!theForm)
        return;
    if (Control* control = static_cast<WebWindowPeer&>(theForm->peer()).control(id))
        control->press();
}

// The mouse's main button went down on control id, the count'th click of
// its series: whether the control takes it (core/Mouse.h).
EMSCRIPTEN_KEEPALIVE int wenderlow_mouse_down(int id, int count)
{
    if (!theForm)
        return 0;
    Control* control = static_cast<WebWindowPeer&>(theForm->peer()).control(id);
    return control && theForm->mouse().down(*control, count) ? 1 : 0;
}

// ... and came up over the picture id that took it, which clicks it.
EMSCRIPTEN_KEEPALIVE void wenderlow_mouse_up(int id)
{
    if (theForm)
        theForm->mouse().up(static_cast<WebWindowPeer&>(theForm->peer()).control(id));
}

// A down (down = 1) or up of Enter (key 0, the keypad's included) or Space
// (key 1), wherever the focus is on the page; repeat is the browser's word
// that the key is held. Returns what the page is to do with the event, and
// tells it before it returns too (page_key_answered), since a press that
// waits for the network returns to the page only when it has ended: 0, the
// rules left it to the browser; 1, they took it; 2, they took it and it
// pressed a control.
EMSCRIPTEN_KEEPALIVE int wenderlow_key(int down, int key, int repeat)
{
    int answer = 0;
    if (theForm) {
        const auto& peer = static_cast<const WebWindowPeer&>(theForm->peer());
        const int answered = peer.answers();
        const Key which = key == 0 ? Key::Enter : Key::Space;
        Keyboard& keyboard = theForm->keyboard();
        if (down ? keyboard.down(which, repeat != 0) : keyboard.up(which))
            answer = peer.answers() != answered ? 2 : 1;
    }
    page_key_answered(answer);
    return answer;
}

// The page lost the keyboard (the browser's window went to the background).
EMSCRIPTEN_KEEPALIVE void wenderlow_keys_lost()
{
    if (theForm)
        theForm->keyboard().lost();
}

EMSCRIPTEN_KEEPALIVE void wenderlow_error_box_closed()
{
    if (theForm)
        theForm->errorBoxClosed();
}

} // extern "C"
