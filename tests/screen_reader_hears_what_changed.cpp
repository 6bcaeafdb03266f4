// What a screen reader is told, as the Qt widgets tell it. The text of each
// press's notification is checked on every platform by tests/game; here, the
// accessible objects that carry it and the title's press action.
#include "expected/Expected.h"
#include "core/Announcer.h"
#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"
#include "support/GameFixture.h"
#include "support/NotificationListener.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// Qt's accessible interface for the widget, as a screen reader would query it.
QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class ScreenReaderHearsWhatChanged : public QObject
{
    Q_OBJECT

private slots:
    // The title must expose name, hint, focusability and a press action bound to Return and space,
    // while the picture offers no press; Tab keys change nothing and announce nothing, and
    // pressing starts the game exactly once.
    void titleTellsHowToStartAndOffersPress()
    {
        Game game;
        TForm1& form = *game.form;
        NotificationListener listener(form);
        QAccessibleInterface* title = accessible(widget(form.Title));
        QVERIFY(title);
        QCOMPARE(title->text(QAccessible::Name), QString::fromUtf8(expected::text::titleName));
        QCOMPARE(title->text(QAccessible::Description), QString::fromUtf8(expected::text::titleHint));
        QVERIFY(title->state().focusable);
        QVERIFY(title->actionInterface());
        QVERIFY(title->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The keys that press it, as a screen reader tells them.
        QCOMPARE(title->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 (QStringList{QStringLiteral("Return"), QStringLiteral("space")}));
        // The picture beneath answers no clicks, so it offers no press.
        QAccessibleInterface* picture = accessible(widget(form.Image1));
        QVERIFY(!picture->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        // The title has the keyboard focus; Tab keeps it there.
        QApplication::setActiveWindow(nativeWindow(form));
        QCOMPARE(QApplication::focusWidget(), widget(form.Title));
        QVERIFY(title->state().focused);
        const QStringList before = game.snapshot();
        // Tab and Shift+Backtab both leave the focus on the title, the only focusable widget while
        // it shows.
        QTest::keyClick(widget(form.Title), Qt::Key_Tab);
        QTest::keyClick(widget(form.Title), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), widget(form.Title));
        QCOMPARE(game.snapshot(), before);
        QCOMPARE(listener.heard(), QStringList{});

        // The press action is the click.
        title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!form.Title->isVisible());
        QVERIFY(form.Com1->isVisible());
        QCOMPARE(form.sinkou, 1);
        // Starting yields one announcement joining the greeting line, the week and all four moods.
        QCOMPARE(listener.heard(),
                 QStringList{"笑顔で手をふるポコ。4月第1週。わたし、ポコ！ たのしさ 30、げんきど 30、まえむき 30、ハッピー 30"});
        // The keyboard goes on at つぎへ, as after any way of starting.
        QCOMPARE(QApplication::focusWidget(), widget(form.Com1));

        // A hidden title does nothing when pressed.
        const QStringList started = game.snapshot();
        // A second press on the now hidden title must leave state and announcements unchanged.
        title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(game.snapshot(), started);
        QCOMPARE(listener.heard().size(), 1);
    }

    void titleStartsByEveryKeyThatPressesAButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // The keypad Enter row carries KeypadModifier, as a real keypad key arrives.
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers{};
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers{Qt::KeypadModifier};
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers{};
    }

    void titleStartsByEveryKeyThatPressesAButton()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Game game;
        TForm1& form = *game.form;
        NotificationListener listener(form);
        QApplication::setActiveWindow(nativeWindow(form));
        // Sent to the window rather than the title widget, so the key reaches the title only
        // through keyboard focus.
        QTest::keyClick(nativeWindow(form)->windowHandle(), Qt::Key(key), modifiers);
        QVERIFY(!form.Title->isVisible());
        QCOMPARE(form.sinkou, 1);
        QCOMPARE(listener.heard(),
                 QStringList{"笑顔で手をふるポコ。4月第1週。わたし、ポコ！ たのしさ 30、げんきど 30、まえむき 30、ハッピー 30"});
        QCOMPARE(QApplication::focusWidget(), widget(form.Com1));
    }

    // The top-level window must answer as a Window named by its caption.
    void windowIsAFrameNamedByItsCaption()
    {
        Game game;
        QAccessibleInterface* window = accessible(nativeWindow(*game.form));
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Wenderlow"));
    }

    // The announcer carries notifications without taking room or focus: zero geometry, an empty
    // accessible rectangle, and no focus policy, so Tab never lands on it.
    void announcerIsANotificationWithoutArea()
    {
        Game game;
        QWidget* announcer = nativeAnnouncer(*game.form);
        QVERIFY(announcer);
        QVERIFY(announcer->geometry().isEmpty());
        QAccessibleInterface* notification = accessible(announcer);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QVERIFY(notification->rect().isEmpty());
        QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);
    }

    // Over a whole game every press is heard once, with the new line and the
    // new week whenever they changed.
    void everyPressOfAPlayThroughIsHeard()
    {
        // Plays through by cycling over the visible buttons until scene 6, at most 200 presses,
        // checking after each press that it was heard once, never as Announcer::nothingNew, and
        // that changed lines and a changed week are in what was heard.
        QtPlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        NotificationListener listener(form);
        game.clickTitle();
        int presses = 0;
        while (form.scene != 6 && presses < 200) {
            const QString message = caption(form.Message);
            const QString day = caption(form.Day);
            const QList<PushButton*> buttons = game.visibleButtons();
            game.click(buttons.at(presses % buttons.size()));
            ++presses;
            const QString where = QStringLiteral("press %1").arg(presses);
            // One more than the presses, since the title click was announced too.
            QVERIFY2(listener.heard().size() == presses + 1, qPrintable(where));
            const QString heard = listener.last();
            QVERIFY2(heard != QString::fromUtf8(Announcer::nothingNew), qPrintable(where));
            if (caption(form.Message) != message)
                QVERIFY2(heard.contains(QString::fromStdString(spokenLines(form.Message->caption()))),
                         qPrintable(where + ": " + heard));
            if (caption(form.Day) != day)
                QVERIFY2(heard.startsWith(caption(form.Day)), qPrintable(where + ": " + heard));
        }
        // The title click is one of clicksInAGame, so the loop makes one fewer.
        QCOMPARE(presses, expected::clicksInAGame - 1);
    }
};

QTEST_MAIN(ScreenReaderHearsWhatChanged)
#include "screen_reader_hears_what_changed.moc"
