// The window as the player first sees it, and the title click.
#include "expected/Expected.h"
#include "core/Announcer.h"
#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"
#include "backends/qt/Widgets.h"
#include "support/GameFixture.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QFontInfo>
#include <QResizeEvent>
#include <QTest>

class WindowShowsDesignedStartScreen : public QObject
{
    Q_OBJECT

    QWidget* control(const TForm1& form, const QString& name)
    {
        // Maps the names used by expected::controls to the form's controls. An unknown name gives
        // nullptr, which the caller's QVERIFY turns into a failure.
        const QHash<QString, const Control*> controls{
            {"Image1", form.Image1}, {"Day", form.Day}, {"Message", form.Message},
            {"Status1", form.Status1}, {"Status2", form.Status2}, {"Status3", form.Status3},
            {"Status4", form.Status4}, {"Title", form.Title}, {"Com1", form.Com1},
            {"Com2", form.Com2}, {"Com3", form.Com3}};
        return controls.contains(name) ? widget(controls.value(name)) : nullptr;
    }

private slots:
    void windowIsFixedAt560x380()
    {
        Game game;
        QWidget& form = *nativeWindow(*game.form);
        const QSize designed(expected::window.width, expected::window.height);
        QCOMPARE(form.windowTitle(), QString::fromUtf8(expected::window.caption));
        QCOMPARE(form.size(), designed);
        // Equal minimum and maximum sizes pin the window at its designed size.
        QCOMPARE(form.minimumSize(), designed);
        QCOMPARE(form.maximumSize(), designed);
        QVERIFY(!form.windowIcon().isNull());
        // The icon's first available size, or an invalid size if it has none, which then fails the
        // comparison.
        QCOMPARE(form.windowIcon().availableSizes().value(0), QSize(32, 32));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
        QVERIFY(form.autoFillBackground());
    }

    void resizeIsRefused()
    {
        Game game;
        int width = 800, height = 600;
        bool resize = true;
        // The form's resize handler is asked for 800 × 600 and must answer by clearing resize.
        game.form->FormCanResize(game.form.get(), width, height, resize);
        QVERIFY(!resize);
        QWidget& form = *nativeWindow(*game.form);

        // A window manager forcing a new size: the form puts it back.
        form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // With the maximum lifted, only the form itself can restore 560 × 380; QTRY_COMPARE waits
        // because that happens through events.
        form.resize(900, 700);
        QTRY_COMPARE(form.size(), QSize(560, 380));
        // Maximising gets 50 ms of event processing, after which the size must be unchanged and
        // the window not maximised.
        form.showMaximized();
        QTest::qWait(50);
        QCOMPARE(form.size(), QSize(560, 380));
        QVERIFY(!form.isMaximized());
    }

    void controlsStandWhereDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        // Labels that size themselves to their text are checked for their
        // left and top edges only.
        for (const expected::ControlRow& row : expected::controls) {
            // An auto-sized row's box has zero width and height, which tells the test below to
            // check only its position.
            const QRect box(row.left, row.top, row.autoSize ? 0 : row.width, row.autoSize ? 0 : row.height);
            QTest::newRow(row.name) << QString::fromUtf8(row.name) << box << row.fontPixels << row.bold
                                    << QString::fromUtf8(row.caption) << row.shownAtStart;
        }
    }

    void controlsStandWhereDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, box);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        Game game;
        QWidget* widget = control(*game.form, name);
        QVERIFY(widget);
        QCOMPARE(widget->pos(), box.topLeft());
        if (box.width() > 0)
            QCOMPARE(widget->size(), box.size());
        QCOMPARE(widget->isVisible(), visible);
        // Only rows with a positive font size have their font checked.
        if (pixelSize > 0) {
            QCOMPARE(widget->font().pixelSize(), pixelSize);
            QCOMPARE(widget->font().bold(), bold);
            // Tahoma first where it is installed; the embedded font stands in
            // for every glyph Tahoma lacks.
            const QStringList families = QFontDatabase::families().contains(QStringLiteral("Tahoma"))
                ? QStringList{QStringLiteral("Tahoma"), QStringLiteral("Wenderlow Gothic")}
                : QStringList{QStringLiteral("Wenderlow Gothic")};
            QCOMPARE(widget->font().families(), families);
            // The font must have a glyph for the week character that the Day label shows.
            QVERIFY(QFontMetrics(widget->font()).inFont(QChar(0x9031))); // 週
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // The caption that the Label control holds, reached through its widget, must be the
            // designed text.
            QCOMPARE(caption(&static_cast<LabelWidget*>(label)->control()), text);
            QVERIFY(!label->autoFillBackground());
            QVERIFY(!label->wordWrap());
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
            // Plain text, so a caption is never read as rich text.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        if (auto* button = qobject_cast<ButtonWidget*>(widget)) {
            QCOMPARE(caption(&button->control()), text);
            // Both the control's caption and the text the QPushButton shows must match.
            QCOMPARE(button->text(), text);
        }
    }

    void japaneseTextUsesTheEmbeddedFont()
    {
        Game game;
        QFontInfo info(widget(game.form->Message)->font());
        // Not the full font under its own name, which the system may also have.
        QCOMPARE(info.family(), QStringLiteral("Wenderlow Gothic"));
        // QFontInfo reports the font as resolved, so Day must really come out bold, not merely be
        // asked to.
        QCOMPARE(QFontInfo(widget(game.form->Day)->font()).bold(), true);
    }

    void controlsStackInCreationOrder()
    {
        Game game;
        const TForm1& f = *game.form;
        const QWidget& form = *nativeWindow(f);
        // The screen reader's announcer comes last and has no area.
        QWidget* announcer = nativeAnnouncer(f);
        // The announcer exists but has an empty geometry, so it takes up no room on the window.
        QVERIFY(announcer && announcer->geometry().isEmpty());
        QList<QWidget*> expected;
        for (const Control* control : std::initializer_list<const Control*>{
                 f.Image1, f.Day, f.Message, f.Status1, f.Status2, f.Status3, f.Status4, f.Title, f.Com1, f.Com2,
                 f.Com3})
            expected << widget(control);
        expected << announcer;
        QList<QWidget*> children;
        // children() keeps creation order; children that are not widgets are skipped, leaving the
        // controls and the announcer.
        for (QObject* child : form.children()) {
            if (auto* widget = qobject_cast<QWidget*>(child))
                children << widget;
        }
        QCOMPARE(children, expected);
        // While the title shows, every click lands on it.
        QCOMPARE(form.childAt(200, 300), widget(f.Title));
        QCOMPARE(form.childAt(470, 56), widget(f.Title));
    }

    void tabOrderFollowsTheButtons()
    {
        Game game;
        TForm1& form = *game.form;
        QCOMPARE(widget(form.Com1)->nextInFocusChain(), widget(form.Com2));
        QCOMPARE(widget(form.Com2)->nextInFocusChain(), widget(form.Com3));
        // The picture and the two text labels never take the focus.
        for (const Control* control : std::initializer_list<const Control*>{form.Image1, form.Day, form.Message})
            QCOMPARE(widget(control)->focusPolicy(), Qt::NoFocus);
        // The title holds the focus at start, by the keys as a button would,
        // so that Enter or Space starts the game and a screen reader reads
        // it out.
        QCOMPARE(widget(form.Title)->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(widget(form.Title)->window()->focusWidget(), widget(form.Title));
    }

    void titleClickStartsThePlayThrough()
    {
        Game game;
        TForm1& form = *game.form;
        // Kept to show, at the end, that the title click leaves the picture as it was.
        const QImage start = shownPicture(form.Image1);
        QVERIFY(!start.isNull());
        // The start picture is exactly the window's designed size, 560 × 380.
        QCOMPARE(start.size(), QSize(560, 380));
        // Embedded with a palette to keep the program small, shown in the
        // form that paints fastest, with the same pixels.
        for (const auto& [image, resource] : {std::pair{form.Image1, "start.png"}, std::pair{form.Title, "title.png"}}) {
            const QImage embedded(QStringLiteral(":/pictures/") + QLatin1String(resource));
            QCOMPARE(embedded.format(), QImage::Format_Indexed8);
            QCOMPARE(shownPicture(image).format(), QImage::Format_RGB32);
            QCOMPARE(shownPicture(image), embedded.convertToFormat(QImage::Format_RGB32));
        }
        // Each picture tells what it shows; the start picture tells a screen
        // reader so, and the title, which the player starts from, how to
        // start.
        for (Image* picture : {form.Title, form.Image1}) {
            const QString description = QString::fromStdString(picture->description());
            QVERIFY(!description.isEmpty());
            QVERIFY(description.contains(QStringLiteral("ポコ")));
        }
        // The start picture's accessible description is its own description; the title's is the
        // hint text instead.
        QCOMPARE(QAccessible::queryAccessibleInterface(widget(form.Image1))->text(QAccessible::Description),
                 QString::fromStdString(form.Image1->description()));
        QCOMPARE(QAccessible::queryAccessibleInterface(widget(form.Title))->text(QAccessible::Description),
                 QString::fromUtf8(expected::text::titleHint));

        game.clickTitle();

        QVERIFY(!form.Title->isVisible());
        // Only Com1 shows after the title click, captioned as designed.
        QCOMPARE(game.visibleButtons(), QList<PushButton*>{form.Com1});
        QCOMPARE(caption(form.Com1), QString::fromUtf8(expected::controlRow("Com1").caption));
        QCOMPARE(form.sinkou, 1);
        QCOMPARE(form.scene, 1);
        QCOMPARE(form.week, 1);
        QCOMPARE(form.oshimaisinkou, 0);
        for (std::int32_t value : {form.st1, form.st2, form.st3, form.st4})
            QCOMPARE(value, 30);
        // The designed texts are the first screen of the story.
        const std::pair<const Label*, const char*> labels[] = {{form.Day, "Day"},         {form.Message, "Message"},
                                                               {form.Status1, "Status1"}, {form.Status2, "Status2"},
                                                               {form.Status3, "Status3"}, {form.Status4, "Status4"}};
        for (const auto& [label, name] : labels)
            QCOMPARE(caption(label), QString::fromUtf8(expected::controlRow(name).caption));
        QCOMPARE(shownPicture(form.Image1), start);
        // Where the title used to take the click, Com1 now does.
        QCOMPARE(nativeWindow(form)->childAt(470, 56), widget(form.Com1));
        // The title click draws nothing.
        QCOMPARE(game.random->reseeds(), 0);
    }

    void labelsAreTransparentOverThePicture()
    {
        Game game;
        game.clickTitle();
        // grab renders the window and its children into one image, with the labels drawn over the
        // picture.
        const QImage shot = nativeWindow(*game.form)->grab().toImage();
        // Between the glyphs of the message the picture shows, not the form's colour.
        const QPoint gap(game.form->Message->left() + 340, game.form->Message->top() + 60);
        QCOMPARE(shot.pixelColor(gap), shownPicture(game.form->Image1).pixelColor(gap));
    }

    void longTextIsCutAtTheBoxNotWrapped()
    {
        Game game;
        Label* message = game.form->Message;
        // Sixty wide characters and then four more lines, joined by CRLF.
        message->setCaption((QString(60, QChar(0x3042)) + "\r\n2\r\n3\r\n4\r\n5").toStdString());
        auto* shown = static_cast<QLabel*>(widget(message));
        // The label keeps its designed size instead of growing to fit the text.
        QCOMPARE(shown->size(), QSize(expected::controlRow("Message").width, expected::controlRow("Message").height));
        QVERIFY(!shown->wordWrap());
        // Each CRLF becomes a single newline: four breaks, and no carriage return left.
        QCOMPARE(shown->text().count('\n'), 4);
        QVERIFY(!shown->text().contains('\r'));
    }
};

QTEST_MAIN(WindowShowsDesignedStartScreen)
#include "window_shows_designed_start_screen.moc"
