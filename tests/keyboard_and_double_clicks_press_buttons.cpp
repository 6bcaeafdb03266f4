// Pressing buttons from the keyboard, and what double clicks count as.
#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include <utility>

namespace {

// A real double click: press, release, double click, release.
void doubleClick(QWidget* widget, QPoint at)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// One key event as the X server delivers it to the window: press or
// release, at a server time in milliseconds, perhaps marked as a repeat.
struct KeyStep
{
    bool press;
    quint64 time;
    bool markedRepeat = false;
};

void sendToWindow(QWindow* window, int key, const QList<KeyStep>& steps)
{
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    for (const KeyStep& step : steps) {
        QKeyEvent event(step.press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text, step.markedRepeat);
        event.setTimestamp(step.time);
        QCoreApplication::sendEvent(window, &event);
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<KeyStep>)

class KeyboardAndDoubleClicksPressButtons : public QObject
{
    Q_OBJECT

private slots:
    void focusedButtonIsPressedByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers{};
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers{Qt::KeypadModifier};
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers{};
    }

    void focusedButtonIsPressedByKey()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Game game;
        TForm1& form = *game.form;
        QApplication::setActiveWindow(nativeWindow(form));
        game.clickTitle();
        QTest::keyClick(nativeWindow(form), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), widget(form.Com1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QCOMPARE(form.sinkou, 2);
        QCOMPARE(game.message(), QStringLiteral("今日から、楽しい高校生活のはじまり！"));
    }

    void heldKeyPressesOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<KeyStep>>("steps");
        QTest::addColumn<int>("presses");
        // X repeats a held key after a delay, either as presses alone or as
        // release and press pairs sharing a time stamp, and Qt does not
        // always mark them as repeats.
        const QList<KeyStep> pressesAlone{{true, 1000}, {true, 1660}, {true, 1700}, {true, 1740}, {false, 3000}};
        const QList<KeyStep> pairs{{true, 1000}, {false, 1660}, {true, 1660}, {false, 1700}, {true, 1700},
                                   {false, 1740}, {true, 1740}, {false, 3000}};
        const QList<KeyStep> marked{{true, 1000}, {false, 1660, true}, {true, 1661, true}, {false, 3000}};
        const QList<KeyStep> twoTaps{{true, 1000}, {false, 1090}, {true, 1250}, {false, 1330}};
        for (const auto& [name, key] : {std::pair{"Return", int(Qt::Key_Return)},
                                        std::pair{"keypad Enter", int(Qt::Key_Enter)},
                                        std::pair{"Space", int(Qt::Key_Space)}}) {
            QTest::addRow("%s held, repeats as presses", name) << key << pressesAlone << 1;
            QTest::addRow("%s held, repeats as pairs", name) << key << pairs << 1;
            QTest::addRow("%s held, repeats marked", name) << key << marked << 1;
            QTest::addRow("%s tapped twice", name) << key << twoTaps << 2;
        }
    }

    void heldKeyPressesOnce()
    {
        QFETCH(int, key);
        QFETCH(QList<KeyStep>, steps);
        QFETCH(int, presses);
        QtPlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        QApplication::setActiveWindow(nativeWindow(form));
        game.clickTitle();
        widget(form.Com1)->setFocus();
        sendToWindow(nativeWindow(form)->windowHandle(), key, steps);
        QCOMPARE(form.sinkou, 1 + presses);
    }

    void heldKeyDoesNotPressTheButtonThatTakesTheFocus()
    {
        // Pressing Com2 hides it and hands the focus to Com1: the rest of the
        // hold must not press Com1 as well.
        QtPlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        QApplication::setActiveWindow(nativeWindow(form));
        game.clickTitle();
        game.playStoryTo(5);
        widget(form.Com2)->setFocus();
        sendToWindow(nativeWindow(form)->windowHandle(), Qt::Key_Return, {{true, 1000}, {true, 1660}, {true, 1700}});
        QCOMPARE(QApplication::focusWidget(), widget(form.Com1));
        sendToWindow(nativeWindow(form)->windowHandle(), Qt::Key_Return, {{false, 1740}, {true, 1740}, {false, 2000}});
        QCOMPARE(form.scene, 3);
        QCOMPARE(form.week, 2);
        // A new press after the release counts.
        sendToWindow(nativeWindow(form)->windowHandle(), Qt::Key_Return, {{true, 2500}, {false, 2600}});
        QCOMPARE(form.scene, 1);
        QCOMPARE(game.message(), QStringLiteral("～翌週～"));
    }

    void tabMovesAmongVisibleButtonsOnly()
    {
        QtPlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        QApplication::setActiveWindow(nativeWindow(form));
        game.clickTitle();
        game.playStoryTo(5); // the choice: three buttons
        widget(form.Com1)->setFocus();
        const QList<QWidget*> forward{widget(form.Com2), widget(form.Com3), widget(form.Com1)};
        for (QWidget* expected : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), widget(form.Com3));

        // Pressing Com3 hides Com2 and Com3: Tab then keeps to Com1.
        QTest::keyClick(widget(form.Com3), Qt::Key_Return);
        QCOMPARE(form.scene, 3);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : nativeWindow(form), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), widget(form.Com1));
        }
    }

    void hiddenButtonCannotBePressed()
    {
        Game game;
        TForm1& form = *game.form;
        QApplication::setActiveWindow(nativeWindow(form));
        game.clickTitle();
        const QStringList before = game.snapshot();
        QTest::keyClick(widget(form.Com2), Qt::Key_Return);
        QTest::keyClick(widget(form.Com3), Qt::Key_Space);
        QTest::mouseClick(widget(form.Com2), Qt::LeftButton);
        QCOMPARE(game.snapshot(), before);
        QCOMPARE(game.random->reseeds(), 0);
    }

    void doubleClickOnTitleIsOneClick()
    {
        Game game;
        TForm1& form = *game.form;
        // Where Com1 appears beneath the title.
        const QPoint onCom1 = widget(form.Com1)->geometry().center();
        QTest::mousePress(widget(form.Title), Qt::LeftButton, {}, onCom1);
        QTest::mouseRelease(widget(form.Title), Qt::LeftButton, {}, onCom1);
        QVERIFY(form.Com1->isVisible());
        // The second click of the double click now lands on Com1.
        const QPoint local = widget(form.Com1)->mapFrom(nativeWindow(form), onCom1);
        QTest::mouseDClick(widget(form.Com1), Qt::LeftButton, {}, local);
        QTest::mouseRelease(widget(form.Com1), Qt::LeftButton, {}, local);
        QCOMPARE(form.sinkou, 1);
        QCOMPARE(game.message(), QStringLiteral("わたし、ポコ！"));
        QCOMPARE(game.random->reseeds(), 0);
        // The next single click is a press as usual.
        game.click(form.Com1);
        QCOMPARE(form.sinkou, 2);
    }

    void doubleClickOnButtonIsTwoPresses()
    {
        StartedGame game;
        TForm1& form = *game.form;
        doubleClick(widget(form.Com1), widget(form.Com1)->rect().center());
        QCOMPARE(form.sinkou, 3);
        QCOMPARE(game.random->reseeds(), 2);

        // At the choice the second press of Com1 already moves to the next week.
        game.playStoryTo(5);
        doubleClick(widget(form.Com1), widget(form.Com1)->rect().center());
        QCOMPARE(form.scene, 1);
        QCOMPARE(game.message(), QStringLiteral("～翌週～"));

        // Com2 is hidden by its first press: the second does nothing.
        game.playStoryTo(10);
        QCOMPARE(form.scene, 2);
        doubleClick(widget(form.Com2), widget(form.Com2)->rect().center());
        QCOMPARE(form.scene, 3);
        QCOMPARE(form.week, 3);
    }
};

QTEST_MAIN(KeyboardAndDoubleClicksPressButtons)
#include "keyboard_and_double_clicks_press_buttons.moc"
