#include "shell/Unit1.h"

#include "platform/Announcer.h"
#include "platform/ClockRandom.h"
#include "platform/HandlerGuard.h"
#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/PushButton.h"

#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QPalette>
#include <QResource>

namespace {

const QColor clBtnFace(0xF0, 0xF0, 0xF0);
const QColor clWindowText(0x00, 0x00, 0x00);

// BIZ UDPGothic cut down to the game's characters at build time; as a
// modified version of the font it goes by a name of its own.
const QString embeddedFamily = QStringLiteral("Wenderlow Gothic");

void loadEmbeddedFont(const QString& path)
{
    // The fonts are stored uncompressed, so Qt and FreeType read them where
    // they lie in the program instead of keeping copies of several megabytes.
    const QResource resource(path);
    const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
        ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size())
        : resource.uncompressedData();
    // Every Japanese glyph depends on it: a build that lost it must not play.
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(embeddedFamily))
        qFatal("the embedded font %s could not be registered as %s", qPrintable(path), qPrintable(embeddedFamily));
}

// Tahoma where it exists; every glyph it lacks comes from the embedded
// Japanese font, and what that lacks from the system's fonts.
QFont designedFont(int pixelHeight, bool bold)
{
    // Asked for a family it does not have, Qt first has fontconfig sort every
    // font as a stand-in for it, about a tenth of the start-up's work; so
    // Tahoma is named only where it is installed.
    static const QStringList families = [] {
        loadEmbeddedFont(QStringLiteral(":/fonts/WenderlowGothic-Regular.ttf"));
        loadEmbeddedFont(QStringLiteral(":/fonts/WenderlowGothic-Bold.ttf"));
        const QString tahoma = QStringLiteral("Tahoma");
        return QFontDatabase::families().contains(tahoma) ? QStringList{tahoma, embeddedFamily}
                                                          : QStringList{embeddedFamily};
    }();

    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QImage embeddedPicture(const char* name)
{
    return QImage(QStringLiteral(":/pictures/%1").arg(QLatin1String(name)));
}

} // namespace

TForm1::TForm1(std::unique_ptr<RandomSource> randomSource, QWidget* parent)
    : Form(560, 380, parent)
    , random(randomSource ? std::move(randomSource) : std::make_unique<ClockRandom>())
{
    setWindowTitle(QStringLiteral("Wenderlow"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/icon.png")));
    QPalette look = palette();
    look.setColor(QPalette::Window, clBtnFace);
    look.setColor(QPalette::WindowText, clWindowText);
    setPalette(look);
    setAutoFillBackground(true);
    setFont(designedFont(11, false));

    createControls();
    wireEvents();
}

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    // Creation order is stacking order: each control lies above the ones
    // before it, and the buttons, created last, above all.
    Image1 = new Image(this);
    Image1->setGeometry(0, 0, 561, 385);
    Image1->setPicture(embeddedPicture("start.png"));

    const auto label = [this](int left, int top, int width, int height, int pixels, bool bold,
                              const char* text, bool autoSize) {
        auto* control = new Label(this);
        control->setGeometry(left, top, width, height);
        control->setFont(designedFont(pixels, bold));
        control->setCaption(text);
        control->setAutoSize(autoSize);
        return control;
    };
    Day = label(16, 16, 92, 25, 21, true, "4月第1週", true);
    Message = label(32, 288, 353, 65, 15, false, "わたし、ポコ！", false);
    Status1 = label(440, 256, 74, 16, 13, true, "たのしさ：30", true);
    Status2 = label(440, 278, 75, 16, 13, true, "げんきど：30", true);
    Status3 = label(440, 300, 75, 16, 13, true, "まえむき：30", true);
    Status4 = label(441, 322, 74, 16, 13, true, "ハッピー：30", true);
    for (Label* mood : {Status1, Status2, Status3, Status4})
        mood->setReadingGroup(QStringLiteral("mood"));

    Title = new Image(this);
    Title->setGeometry(0, 0, 560, 380);
    Title->setPicture(embeddedPicture("title.png"));
    // Only the mouse starts the game from here; a screen reader user is told
    // so and can use the picture's press action. Holding the focus at start
    // makes the screen reader read this out; no key does anything here.
    Title->setAccessibleName(QString::fromUtf8("Wenderlow タイトル画面。クリックではじめる"));
    Title->setFocusPolicy(Qt::TabFocus);

    const auto button = [this](int top, const char* caption) {
        auto* control = new PushButton(this);
        control->setGeometry(408, top, 129, 49);
        control->setCaption(caption);
        control->hide();
        return control;
    };
    Com1 = button(32, "つぎへ");
    Com2 = button(104, "Button1");
    Com3 = button(176, "Button1");
    setTabOrder(Com1, Com2);
    setTabOrder(Com2, Com3);

    // Last, once the controls show what the player sees at start.
    new Announcer(this);
}

void TForm1::wireEvents()
{
    connect(Title, &Image::clicked, this, [this] { guarded(this, [this] { TitleClick(Title); }); });
    connect(Com1, &QPushButton::clicked, this, [this] { guarded(this, [this] { Com1Click(Com1); }); });
    connect(Com2, &QPushButton::clicked, this, [this] { guarded(this, [this] { Com2Click(Com2); }); });
    connect(Com3, &QPushButton::clicked, this, [this] { guarded(this, [this] { Com3Click(Com3); }); });
    canResize = [this](QObject* sender, int& width, int& height, bool& resize) {
        guarded(this, [&] { FormCanResize(sender, width, height, resize); });
    };
}

void TForm1::FormCanResize(TObject*, int&, int&, bool& Resize)
{
    Resize = false;
}
