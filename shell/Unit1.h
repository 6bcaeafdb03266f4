#pragma once

#include "core/Form.h"
#include "core/RandomSource.h"

#include <cstdint>
#include <memory>

// What sent an event to a handler: the clicked control, or the window.
using TObject = Object;

// The main window. It owns the eleven controls and the play-through state;
// the game's procedures (game/) are its members and act on those controls.
class TForm1 : public Form
{
public:
    // The program passes its platform's peer and no random source, so that
    // the clock is used; tests may pass their own of either.
    explicit TForm1(const WindowPeerFactory& makePeer, std::unique_ptr<RandomSource> random = nullptr);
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

    void TitleClick(TObject* Sender);
    void Com1Click(TObject* Sender);
    void Koudoustart();
    void PokoImageChange();
    void ShowStatus();
    void ZikanKeika();
    void ZikanHyouji();
    void Oshimaistart();
    void OshimaiCommand();
    void Com2Click(TObject* Sender);
    void Com3Click(TObject* Sender);
    void FormCanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);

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
    // The story step numbered sinkou, and activity k of the choice (k = 1,
    // 2, 3 for Com1, Com2, Com3).
    void StoryStep();
    void PerformActivity(int k);

    std::unique_ptr<RandomSource> random;
};
