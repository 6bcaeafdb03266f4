/*
 * Wraps the main window for tests: it builds the form with a scripted random source, shows it, and
 * reads back fields, captions, positions and visibility. Clicks go through the function the suite
 * supplies, so every press made here reaches the form the same way the suite's own input does.
 */
#include "shared/GameFixture.h"

#include <cstdint>

// The raw pointer is taken before the source is moved into the form, which then owns it, so random
// stays valid only while form lives.
GameFixture::GameFixture(const WindowPeerFactory& makePeer, Click click)
    : m_click(std::move(click))
{
    auto source = std::make_unique<ScriptedRandom>();
    random = source.get();
    random->cycleWhenEmpty(true);
    form = std::make_unique<TForm1>(makePeer, std::move(source));
    form->show();
}

void GameFixture::click(const Control* control) const
{
    m_click(*control);
}

void GameFixture::clickTitle() const
{
    click(form->Title);
}

PushButton* GameFixture::button(int number) const
{
    // The number must be 1, 2 or 3, and it maps to index 0, 1 or 2.
    PushButton* const buttons[] = {form->Com1, form->Com2, form->Com3};
    return buttons[number - 1];
}

// The loop stops once sinkou is greater than step, when scene reaches 6, or after 200 presses. For
// step 28 it presses until sinkou is 29.
void GameFixture::playStoryTo(int step) const
{
    // A whole game is 91 presses; more means the game is stuck.
    for (int presses = 0; presses < 200 && form->sinkou <= step && form->scene != 6; ++presses)
        click(form->Com1);
}

std::vector<PushButton*> GameFixture::visibleButtons() const
{
    std::vector<PushButton*> visible;
    for (PushButton* button : {form->Com1, form->Com2, form->Com3}) {
        if (button->isVisible())
            visible.push_back(button);
    }
    return visible;
}

std::vector<std::string> GameFixture::visibleCaptions() const
{
    std::vector<std::string> captions;
    for (const PushButton* button : visibleButtons())
        captions.push_back(button->caption());
    return captions;
}

std::string GameFixture::message() const
{
    return form->Message->caption();
}

std::array<int, 4> GameFixture::moods() const
{
    return {form->st1, form->st2, form->st3, form->st4};
}

std::array<std::string, 4> GameFixture::moodTexts() const
{
    return {form->Status1->caption(), form->Status2->caption(), form->Status3->caption(), form->Status4->caption()};
}

std::vector<std::string> GameFixture::snapshot() const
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
    // The picture is recorded by its object's address, so two snapshots differ when a new picture
    // object is held, even if its pixels are the same.
    state.push_back("picture " + std::to_string(reinterpret_cast<std::uintptr_t>(f.Image1->picture().get())));
    return state;
}
