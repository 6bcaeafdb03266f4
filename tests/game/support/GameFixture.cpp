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
{
    auto source = std::make_unique<ScriptedRandom>();
    random = source.get();
    random->cycleWhenEmpty(true);
    form = std::make_unique<TForm1>(makeWindowPeer, std::move(source));
    form->show();
    driver::pumpEvents();
}

Game::~Game()
{
    for (const ErrorBoxSeen& box : errorBoxes.seen())
        FAIL_CHECK("an error box the test did not expect: " << box.title << ": " << box.text);
}

void Game::click(const Control* control) const
{
    driver::click(*control);
}

void Game::clickTitle() const
{
    click(form->Title);
}

PushButton* Game::button(int number) const
{
    PushButton* const buttons[] = {form->Com1, form->Com2, form->Com3};
    return buttons[number - 1];
}

void Game::playStoryTo(int step) const
{
    // A whole game is 91 presses; more means the game is stuck.
    for (int presses = 0; presses < 200 && form->sinkou <= step && form->scene != 6; ++presses)
        click(form->Com1);
}

std::vector<PushButton*> Game::visibleButtons() const
{
    std::vector<PushButton*> visible;
    for (PushButton* button : {form->Com1, form->Com2, form->Com3}) {
        if (button->isVisible())
            visible.push_back(button);
    }
    return visible;
}

std::vector<std::string> Game::visibleCaptions() const
{
    std::vector<std::string> captions;
    for (const PushButton* button : visibleButtons())
        captions.push_back(button->caption());
    return captions;
}

std::string Game::message() const
{
    return form->Message->caption();
}

std::array<int, 4> Game::moods() const
{
    return {form->st1, form->st2, form->st3, form->st4};
}

std::array<std::string, 4> Game::moodTexts() const
{
    return {form->Status1->caption(), form->Status2->caption(), form->Status3->caption(), form->Status4->caption()};
}

std::vector<std::string> Game::snapshot() const
{
    const TForm1& f = *form;
    std::vector<std::string> state;
    std::string fields = "fields";
    for (int value : {f.sinkou, f.week, f.scene, f.oshimaisinkou, f.st1, f.st2, f.st3, f.st4}) {
        fields += ' ';
        fields += std::to_string(value);
    }
    state.push_back(fields);
    for (const Label* label : {f.Day, f.Message, f.Status1, f.Status2, f.Status3, f.Status4})
        state.push_back(label->caption() + " @" + std::to_string(label->left()) + "," + std::to_string(label->top()));
    for (const PushButton* button : {f.Com1, f.Com2, f.Com3})
        state.push_back(button->caption() + (button->isVisible() ? " shown" : " hidden"));
    state.push_back(std::string("title ") + (f.Title->isVisible() ? "shown" : "hidden"));
    state.push_back("picture " + std::to_string(reinterpret_cast<std::uintptr_t>(f.Image1->picture().get())));
    return state;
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
    if (Announcer* announcer = m_form.announcer())
        announcer->onAnnounced = nullptr;
}

std::string listed(const std::vector<std::string>& texts)
{
    std::string text = "{";
    for (const std::string& item : texts)
        text += (text.size() > 1 ? ", \"" : "\"") + item + "\"";
    return text + "}";
}
