#pragma once

#include "shared/GameFixture.h"
#include "shared/PlayFolder.h"
#include "support/Driver.h"

#include <doctest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// A picture as the game holds it, compared by its pixels.
bool samePicture(const Picture& a, const Picture& b);
// A picture file of the working folder's files/, decoded as the game decodes it.
Picture pictureFile(const std::string& name);

// The shared game fixture over the platform's real window, played by the
// driver's clicks. Every error box it opens is answered; one the test did
// not take (takeErrorBoxes) fails the test when the game ends.
struct ErrorBoxesFirst
{
    // A base of its own, so that it outlives the window.
    ErrorBoxWatcher errorBoxes;
};

struct Game : ErrorBoxesFirst, GameFixture
{
    Game();
    ~Game();

    // The error boxes seen so far, now taken as expected.
    std::vector<ErrorBoxSeen> takeErrorBoxes() { return errorBoxes.take(); }
};

// A game past its title click, playing in a working folder of its own that
// holds the pictures (or none, with withFiles false).
struct StartedGame : Game
{
    explicit StartedGame(bool withFiles = true);

    PlayFolder folder;
};

// Hears what the window tells its screen reader: each announcement as the
// game made it, and what the platform gave the screen reader for it.
class Listener
{
public:
    explicit Listener(Form& form);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    const std::vector<std::string>& heard() const { return m_heard; }
    // What the platform's screen-reader channel held after each one.
    const std::vector<std::string>& delivered() const { return m_delivered; }
    void clear()
    {
        m_heard.clear();
        m_delivered.clear();
    }

private:
    Form& m_form;
    std::vector<std::string> m_heard;
    std::vector<std::string> m_delivered;
};

// A text for a doctest message: the strings of a list, each in quotes.
std::string listed(const std::vector<std::string>& texts);

// Lists and mood values print as such in a failed check.
template <>
struct doctest::StringMaker<std::vector<std::string>>
{
    static doctest::String convert(const std::vector<std::string>& texts) { return listed(texts).c_str(); }
};

template <>
struct doctest::StringMaker<std::array<int, 4>>
{
    static doctest::String convert(const std::array<int, 4>& values)
    {
        std::string text = "{";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += (i ? ", " : "") + std::to_string(values[i]);
        return (text + "}").c_str();
    }
};
