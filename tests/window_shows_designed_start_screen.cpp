// The window as the player first sees it, and the title click.
#include "platform/Announcer.h"
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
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
        const QHash<QString, QWidget*> controls{
            {"Image1", form.Image1}, {"Day", form.Day}, {"Message", form.Message},
            {"Status1", form.Status1}, {"Status2", form.Status2}, {"Status3", form.Status3},
            {"Status4", form.Status4}, {"Title", form.Title}, {"Com1", form.Com1},
            {"Com2", form.Com2}, {"Com3", form.Com3}};
        return controls.value(name);
    }

private slots:
    void windowIsFixedAt560x380()
    {
        Game game;
        TForm1& form = *game.form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Wenderlow"));
        QCOMPARE(form.size(), QSize(560, 380));
        QCOMPARE(form.minimumSize(), QSize(560, 380));
        QCOMPARE(form.maximumSize(), QSize(560, 380));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(form.windowIcon().availableSizes().value(0), QSize(32, 32));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
        QVERIFY(form.autoFillBackground());
    }

    void resizeIsRefused()
    {
        Game game;
        TForm1& form = *game.form;
        int width = 800, height = 600;
        bool resize = true;
        form.FormCanResize(&form, width, height, resize);
        QVERIFY(!resize);

        // A window manager forcing a new size: the form puts it back.
        form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        form.resize(900, 700);
        QTRY_COMPARE(form.size(), QSize(560, 380));
        form.showMaximized();
        QTest::qWait(50);
        QCOMPARE(form.size(), QSize(560, 380));
        QVERIFY(!form.isMaximized());
    }

    void fieldsAreZeroAtCreation()
    {
        Game game;
        const TForm1& form = *game.form;
        for (std::int32_t value : {form.sinkou, form.week, form.scene, form.oshimaisinkou,
                                   form.st1, form.st2, form.st3, form.st4})
            QCOMPARE(value, 0);
        static_assert(sizeof(form.sinkou) == 4 && std::is_signed_v<decltype(form.st4)>);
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
        QTest::newRow("Image1") << "Image1" << QRect(0, 0, 561, 385) << 0 << false << "" << true;
        QTest::newRow("Day") << "Day" << QRect(16, 16, 0, 0) << 21 << true << "4月第1週" << true;
        QTest::newRow("Message") << "Message" << QRect(32, 288, 353, 65) << 15 << false << "わたし、ポコ！" << true;
        QTest::newRow("Status1") << "Status1" << QRect(440, 256, 0, 0) << 13 << true << "たのしさ：30" << true;
        QTest::newRow("Status2") << "Status2" << QRect(440, 278, 0, 0) << 13 << true << "げんきど：30" << true;
        QTest::newRow("Status3") << "Status3" << QRect(440, 300, 0, 0) << 13 << true << "まえむき：30" << true;
        QTest::newRow("Status4") << "Status4" << QRect(441, 322, 0, 0) << 13 << true << "ハッピー：30" << true;
        QTest::newRow("Title") << "Title" << QRect(0, 0, 560, 380) << 0 << false << "" << true;
        QTest::newRow("Com1") << "Com1" << QRect(408, 32, 129, 49) << 11 << false << "つぎへ" << false;
        QTest::newRow("Com2") << "Com2" << QRect(408, 104, 129, 49) << 11 << false << "Button1" << false;
        QTest::newRow("Com3") << "Com3" << QRect(408, 176, 129, 49) << 11 << false << "Button1" << false;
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
        if (pixelSize > 0) {
            QCOMPARE(widget->font().pixelSize(), pixelSize);
            QCOMPARE(widget->font().bold(), bold);
            // Tahoma first where it is installed; the embedded font stands in
            // for every glyph Tahoma lacks.
            const QStringList families = QFontDatabase::families().contains(QStringLiteral("Tahoma"))
                ? QStringList{QStringLiteral("Tahoma"), QStringLiteral("Wenderlow Gothic")}
                : QStringList{QStringLiteral("Wenderlow Gothic")};
            QCOMPARE(widget->font().families(), families);
            QVERIFY(QFontMetrics(widget->font()).inFont(QChar(0x9031))); // 週
        }
        if (auto* label = qobject_cast<Label*>(widget)) {
            QCOMPARE(caption(label), text);
            QVERIFY(!label->autoFillBackground());
            QVERIFY(!label->wordWrap());
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        if (auto* button = qobject_cast<PushButton*>(widget))
            QCOMPARE(caption(button), text);
    }

    void japaneseTextUsesTheEmbeddedFont()
    {
        Game game;
        QFontInfo info(game.form->Message->font());
        // Not the full font under its own name, which the system may also have.
        QCOMPARE(info.family(), QStringLiteral("Wenderlow Gothic"));
        QCOMPARE(QFontInfo(game.form->Day->font()).bold(), true);
    }

    void controlsStackInCreationOrder()
    {
        Game game;
        const TForm1& form = *game.form;
        // The screen reader's announcer comes last and has no area.
        QWidget* announcer = Announcer::of(game.form.get());
        QVERIFY(announcer && announcer->geometry().isEmpty());
        const QList<QWidget*> expected{form.Image1, form.Day, form.Message, form.Status1, form.Status2,
                                       form.Status3, form.Status4, form.Title, form.Com1, form.Com2, form.Com3,
                                       announcer};
        QList<QWidget*> children;
        for (QObject* child : form.children()) {
            if (auto* widget = qobject_cast<QWidget*>(child))
                children << widget;
        }
        QCOMPARE(children, expected);
        // While the title shows, every click lands on it.
        QCOMPARE(form.childAt(200, 300), form.Title);
        QCOMPARE(form.childAt(470, 56), form.Title);
    }

    void tabOrderFollowsTheButtons()
    {
        Game game;
        TForm1& form = *game.form;
        QCOMPARE(form.Com1->nextInFocusChain(), static_cast<QWidget*>(form.Com2));
        QCOMPARE(form.Com2->nextInFocusChain(), static_cast<QWidget*>(form.Com3));
        for (QWidget* widget : {static_cast<QWidget*>(form.Image1), static_cast<QWidget*>(form.Day),
                                static_cast<QWidget*>(form.Message)})
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
        // The title holds the focus at start so that a screen reader reads it
        // out; no key does anything there.
        QCOMPARE(form.Title->focusPolicy(), Qt::TabFocus);
    }

    void titleClickStartsThePlayThrough()
    {
        Game game;
        TForm1& form = *game.form;
        const QImage start = form.Image1->picture();
        QVERIFY(!start.isNull());
        QCOMPARE(start.size(), QSize(560, 380));
        // Embedded with a palette to keep the program small, shown in the
        // form that paints fastest, with the same pixels.
        for (const auto& [image, resource] : {std::pair{form.Image1, "start.png"}, std::pair{form.Title, "title.png"}}) {
            const QImage embedded(QStringLiteral(":/pictures/") + QLatin1String(resource));
            QCOMPARE(embedded.format(), QImage::Format_Indexed8);
            QCOMPARE(image->picture().format(), QImage::Format_RGB32);
            QCOMPARE(image->picture(), embedded.convertToFormat(QImage::Format_RGB32));
        }
        // Each picture tells a screen reader what it shows.
        for (Image* picture : {form.Title, form.Image1}) {
            const QString description = picture->picture().text(QStringLiteral("Description"));
            QVERIFY(!description.isEmpty());
            QVERIFY(description.contains(QStringLiteral("ポコ")));
            QCOMPARE(QAccessible::queryAccessibleInterface(picture)->text(QAccessible::Description), description);
        }

        game.clickTitle();

        QVERIFY(!form.Title->isVisible());
        QCOMPARE(game.visibleButtons(), QList<PushButton*>{form.Com1});
        QCOMPARE(caption(form.Com1), QStringLiteral("つぎへ"));
        QCOMPARE(form.sinkou, 1);
        QCOMPARE(form.scene, 1);
        QCOMPARE(form.week, 1);
        QCOMPARE(form.oshimaisinkou, 0);
        for (std::int32_t value : {form.st1, form.st2, form.st3, form.st4})
            QCOMPARE(value, 30);
        // The designed texts are the first screen of the story.
        QCOMPARE(caption(form.Day), QStringLiteral("4月第1週"));
        QCOMPARE(game.message(), QStringLiteral("わたし、ポコ！"));
        QCOMPARE(caption(form.Status1), QStringLiteral("たのしさ：30"));
        QCOMPARE(caption(form.Status4), QStringLiteral("ハッピー：30"));
        QCOMPARE(form.Image1->picture(), start);
        QCOMPARE(form.childAt(470, 56), static_cast<QWidget*>(form.Com1));
        // The title click draws nothing.
        QCOMPARE(game.random->reseeds(), 0);
    }

    void labelsAreTransparentOverThePicture()
    {
        Game game;
        game.clickTitle();
        const QImage shot = game.form->grab().toImage();
        // Between the glyphs of the message the picture shows, not the form's colour.
        const QPoint gap(game.form->Message->x() + 340, game.form->Message->y() + 60);
        QCOMPARE(shot.pixelColor(gap), game.form->Image1->picture().pixelColor(gap));
    }

    void longTextIsCutAtTheBoxNotWrapped()
    {
        Game game;
        Label* message = game.form->Message;
        message->setCaption(QString(60, QChar(0x3042)) + "\r\n2\r\n3\r\n4\r\n5");
        QCOMPARE(message->size(), QSize(353, 65));
        QVERIFY(!message->wordWrap());
        QCOMPARE(caption(message).count('\n'), 4);
        QVERIFY(!caption(message).contains('\r'));
    }
};

QTEST_MAIN(WindowShowsDesignedStartScreen)
#include "window_shows_designed_start_screen.moc"
