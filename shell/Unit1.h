#pragma once

#include "platform/Form.h"
#include "platform/RandomSource.h"

#include <cstdint>
#include <memory>

class Image;
class Label;
class PushButton;
class QString;
struct Activity;

// The main window. It owns the eleven controls and the play-through state;
// the game's procedures (game/) are its members and act on those controls.
class TForm1 : public Form
{
    Q_OBJECT

public:
    // Tests may pass their own random source; the program uses the clock.
    explicit TForm1(std::unique_ptr<RandomSource> random = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    PushButton* Com1;
    PushButton* Com2;
    PushButton* Com3;
    Image* Image1;
    Label* Day;
    Label* Message;
    Label* Status1;
    Label* Status2;
    Label* Status3;
    Label* Status4;
    Image* Title;

    void TitleClick(QObject* Sender);
    void Com1Click(QObject* Sender);
    void Koudoustart();
    void PokoImageChange();
    void ShowStatus();
    void ZikanKeika();
    void ZikanHyouji();
    void Oshimaistart();
    void OshimaiCommand();
    void Com2Click(QObject* Sender);
    void Com3Click(QObject* Sender);
    void FormCanResize(QObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);

    std::int32_t sinkou = 0;
    std::int32_t week = 0;
    std::int32_t scene = 0;
    std::int32_t oshimaisinkou = 0;
    std::int32_t st1 = 0;
    std::int32_t st2 = 0;
    std::int32_t st3 = 0;
    std::int32_t st4 = 0;

private:
    void createControls();
    void wireEvents();
    // Loads a picture file into Image1; throws when it cannot.
    void LoadPicture(const char* path);
    void StoryStep();
    void PerformActivity(const Activity& activity);

    std::unique_ptr<RandomSource> random;
};
