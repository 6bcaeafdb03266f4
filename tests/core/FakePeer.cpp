/*
 * Records what the form tells a window peer and answers its queries with fixed results. Text
 * measures 10 × 20 pixels for each shown character and line, every picture is the same 2 × 1 one,
 * and a file listed in missing throws instead. showErrorBox records the box and may close it at
 * once; closeBox then tells the form through errorBoxClosed.
 */
#include "FakePeer.h"

#include "core/ErrorText.h"
#include "core/pictures/PictureCheck.h"

#include <algorithm>

FakePeer::FakePeer(Form& form, Box box)
    : m_form(form)
    , m_box(box)
{
}

void FakePeer::showErrorBox(const std::string& boxTitle, const ErrorReport& report)
{
    boxes.push_back({boxTitle, report});
    // Set before whileBoxUp runs, so focusedControl returns nullptr inside that callback, as
    // behind a modal box.
    m_boxUp = true;
    if (whileBoxUp)
        whileBoxUp();
    if (m_box == Box::ClosesAtOnce)
        closeBox();
}

void FakePeer::closeBox()
{
    m_boxUp = false;
    m_form.errorBoxClosed();
}

Size FakePeer::extentOf(const std::string& text)
{
    int lines = 0;
    std::size_t widest = 0;
    // Only "\r\n" splits lines. "ab\r\ncde" is 2 lines, widest 3, giving {30, 40}. Empty text is
    // one line of width 0, giving {0, 20}.
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find("\r\n", from);
        const std::string_view line = std::string_view(text).substr(from, end == std::string::npos ? std::string::npos : end - from);
        widest = std::max(widest, shownCharacters(line));
        ++lines;
        if (end == std::string::npos)
            break;
        from = end + 2;
    }
    return {10 * int(widest), 20 * lines};
}

Picture FakePeer::pictureOf(const std::string& path)
{
    return {2, 1, true, {0xFF102030u, 0xFF405060u}, "picture of " + path};
}

Picture FakePeer::embeddedPicture(const char* name) const
{
    embedded.push_back(name);
    return pictureOf(std::string("built-in ") + name);
}

Picture FakePeer::loadPicture(const char* path) const
{
    loaded.push_back(path);
    if (missing.count(path))
        throw PictureError(path, "No such file or directory.");
    return pictureOf(path);
}

WindowPeerFactory fakePeers(FakePeer*& made, FakePeer::Box box)
{
    // made is captured by reference, so it must outlive the factory, and each peer made overwrites
    // it.
    return [&made, box](Form& form) {
        auto peer = std::make_unique<FakePeer>(form, box);
        made = peer.get();
        return peer;
    };
}

FakeWindow::FakeWindow(FakePeer::Box box, int width, int height)
    : form(width, height, fakePeers(peer, box))
{
}
