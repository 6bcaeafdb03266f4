#pragma once

// A window peer of the tests' own: no window and no toolkit. It records what
// the window tells it, measures text at fixed sizes, gives fixed pictures,
// and shows its error box as a toolkit whose box blocks does, or leaves it
// up for the test to close, as a browser's page does.

#include "core/Form.h"
#include "core/WindowPeer.h"

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FakePeer final : public WindowPeer
{
public:
    enum class Box {
        // Closed before showErrorBox returns: the player pressed OK.
        ClosesAtOnce,
        // Up until the test calls closeBox().
        StaysUp,
    };

    FakePeer(Form& form, Box box);

    struct ShownBox
    {
        std::string title;
        ErrorReport report;
    };

    // What the window told it, in order.
    std::vector<std::string> announced;
    std::vector<ShownBox> boxes;
    int shows = 0;
    // The picture files it was asked for, and the built-in pictures.
    mutable std::vector<std::string> loaded;
    mutable std::vector<std::string> embedded;
    // Picture files that are not there: loading one throws PictureError.
    std::set<std::string> missing;
    // Runs while a box is up, as a press by an assistive technology or a
    // message from another program arrives behind a modal box.
    std::function<void()> whileBoxUp;

    bool boxUp() const { return m_boxUp; }
    // The player closes the box that stays up.
    void closeBox();

    // The box a label needs here: 10 pixels a character of its widest line,
    // 20 pixels a line.
    static Size extentOf(const std::string& text);
    // The picture it gives for the file at path: 2 × 1 pixels, described by
    // "picture of <path>".
    static Picture pictureOf(const std::string& path);
    static constexpr const char* title = "fake program";

    // The control with the focus, as a toolkit keeps it: nullptr for none,
    // or for the box. Tests may move it as the player's Tab does.
    Control* focus = nullptr;
    // Each control drawn pushed in (true) or back up (false), in order.
    std::vector<std::pair<const Control*, bool>> heldDown;

    // WindowPeer
    void controlAdded(Control&) override {}
    void controlChanged(Control&, Control::Change) override {}
    void windowChanged() override {}
    void setIcon(const Picture&) override {}
    Size textExtent(const Label& label) const override { return extentOf(label.caption()); }
    void show() override { ++shows; }
    Control* focusedControl() const override { return m_boxUp ? nullptr : focus; }
    void setFocus(Control& control) override { focus = &control; }
    void setHeldDown(Control& control, bool down) override { heldDown.emplace_back(&control, down); }
    void announce(const std::string& text) override { announced.push_back(text); }
    void showErrorBox(const std::string& title, const ErrorReport& report) override;
    Picture embeddedPicture(const char* name) const override;
    Picture loadPicture(const char* path) const override;
    std::string programTitle() const override { return title; }

private:
    Form& m_form;
    Box m_box;
    bool m_boxUp = false;
};

// A window over a fake peer.
struct FakeWindow
{
    explicit FakeWindow(FakePeer::Box box = FakePeer::Box::ClosesAtOnce, int width = 300, int height = 200);

    // Set while the window is made; declared first.
    FakePeer* peer = nullptr;
    Form form;
};

// Makes fake peers of the box's kind and points made at the last one.
WindowPeerFactory fakePeers(FakePeer*& made, FakePeer::Box box = FakePeer::Box::ClosesAtOnce);
