#include "shell/Unit1.h"

#include "core/ClockRandom.h"

namespace {

constexpr Colour clBtnFace{0xF0, 0xF0, 0xF0};
constexpr Colour clWindowText{0x00, 0x00, 0x00};

// The window's font: Tahoma 11 px, with the Japanese glyphs from the font
// built into the program.
constexpr Font windowFont{11, false};

// The labels as the window lays them out, in creation order.
struct LabelLayout
{
    Label* TForm1::*field;
    Rect bounds;
    Font font;
    const char* caption;
    bool autoSize;
    const char* readingGroup;
};

//                                                 left top width height  px  bold
constexpr LabelLayout labels[] = {
    {&TForm1::Day,     {16,  16,  92, 25}, {21, true},  "4月第1週",       true,  ""},
    {&TForm1::Message, {32,  288, 353, 65}, {15, false}, "わたし、ポコ！", false, ""},
    {&TForm1::Status1, {440, 256, 74, 16}, {13, true},  "たのしさ：30",   true,  "mood"},
    {&TForm1::Status2, {440, 278, 75, 16}, {13, true},  "げんきど：30",   true,  "mood"},
    {&TForm1::Status3, {440, 300, 75, 16}, {13, true},  "まえむき：30",   true,  "mood"},
    {&TForm1::Status4, {441, 322, 74, 16}, {13, true},  "ハッピー：30",   true,  "mood"},
};

// The three buttons, in creation order: hidden until the title is clicked.
struct ButtonLayout
{
    PushButton* TForm1::*field;
    Rect bounds;
    const char* caption;
};

constexpr ButtonLayout buttons[] = {
    {&TForm1::Com1, {408, 32, 129, 49}, "つぎへ"},
    {&TForm1::Com2, {408, 104, 129, 49}, "Button1"},
    {&TForm1::Com3, {408, 176, 129, 49}, "Button1"},
};

constexpr Rect image1Bounds{0, 0, 561, 385};
constexpr Rect titleBounds{0, 0, 560, 380};

} // namespace

TForm1::TForm1(const WindowPeerFactory& makePeer, std::unique_ptr<RandomSource> randomSource)
    : Form(560, 380, makePeer)
    , random(randomSource ? std::move(randomSource) : std::make_unique<ClockRandom>())
{
    setCaption("Wenderlow");
    setIcon(embeddedPicture("icon"));
    setColours(clBtnFace, clWindowText);
    setFont(windowFont);

    createControls();
    wireEvents();
}

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    // Creation order is stacking order: each control lies above the ones
    // before it, and the buttons, created last, above all.
    Image1 = add<Image>();
    Image1->setGeometry(image1Bounds);
    Image1->setPicture(embeddedPicture("start"));

    for (const LabelLayout& layout : labels) {
        Label* label = add<Label>();
        label->setGeometry(layout.bounds);
        label->setFont(layout.font);
        label->setCaption(layout.caption);
        label->setAutoSize(layout.autoSize);
        label->setReadingGroup(layout.readingGroup);
        this->*layout.field = label;
    }

    Title = add<Image>();
    Title->setGeometry(titleBounds);
    Title->setPicture(embeddedPicture("title"));
    // The title holds the focus at start; a click, Enter, Space or a screen
    // reader's press action starts the game, and the picture says how.
    Title->setAccessibleName("Wenderlow タイトル画面");
    Title->setAccessibleDescription("Enter キーかスペースキー、またはクリックではじめる");

    for (const ButtonLayout& layout : buttons) {
        PushButton* button = add<PushButton>();
        button->setGeometry(layout.bounds);
        button->setCaption(layout.caption);
        button->hide();
        this->*layout.field = button;
    }

    // Last, once the controls show what the player sees at start.
    startAnnouncing();
}

void TForm1::wireEvents()
{
    Title->onClick = [this](TObject* sender) { TitleClick(sender); };
    Com1->onClick = [this](TObject* sender) { Com1Click(sender); };
    Com2->onClick = [this](TObject* sender) { Com2Click(sender); };
    Com3->onClick = [this](TObject* sender) { Com3Click(sender); };
    canResize = [this](TObject* sender, int& width, int& height, bool& resize) {
        FormCanResize(sender, width, height, resize);
    };
}

void TForm1::FormCanResize(TObject*, int&, int&, bool& Resize)
{
    Resize = false;
}
