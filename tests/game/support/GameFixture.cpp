/*
 * Backs the fixtures the expectations play through: Game starts the shared fixture with driver
 * clicks and fails on untaken error boxes, StartedGame clicks past the title, and Listener hooks
 * the form's announcer to record each announcement beside what the platform delivered.
 */
#include "core/Application.h"
#include "support/GameFixture.h"

#include "core/Announcer.h"

#include <doctest.h>

bool samePicture(const Picture& a, const Picture& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

Picture pictureFile(const std::string& name)
{
    return loadPicture(("files/" + name).c_str());
}

Game::Game()
    : GameFixture(makeWindowPeer, [](const Control& control) { driver::click(control); })
{
    driver::pumpEvents();
}

Game::~Game()
{
    // This body runs before the base destructors, so the watcher's record is still whole; boxes
    // taken with takeErrorBoxes are already gone from it.
    for (const ErrorBoxSeen& box : errorBoxes.seen())
        FAIL_CHECK("an error box the test did not expect: " << box.title << ": " << box.text);
}

StartedGame::StartedGame(bool withFiles)
    : folder(withFiles)
{
    clickTitle();
}

Listener::Listener(Form& form)
    : m_form(form)
{
    if (Announcer* announcer = form.announcer()) {
        announcer->onAnnounced = [this](const std::string& said) {
            m_heard.push_back(said);
            m_delivered.push_back(driver::platformAnnouncement(m_form));
        };
    }
}

Listener::~Listener()
{
    // Cleared so the announcer never calls a lambda holding this destroyed listener.
    if (Announcer* announcer = m_form.announcer())
        announcer->onAnnounced = nullptr;
}

std::string listed(const std::vector<std::string>& texts)
{
    std::string text = "{";
    // {"a","b"} gives {"a", "b"}; an empty list gives {}.
    for (const std::string& item : texts)
        text += (text.size() > 1 ? ", \"" : "\"") + item + "\"";
    return text + "}";
}
