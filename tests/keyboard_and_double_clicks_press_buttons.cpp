// Pressing buttons from the keyboard, and what double clicks count as.
#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/PushButton.h"
#include "support/GameFixture.h"

#include <QApplication>
#include <QTest>

namespace {

// A real double click: press, release, double click, release.
void doubleClick(QWidget* widget, QPoint at)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

} // namespace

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
        QApplication::setActiveWindow(&form);
        game.clickTitle();
        QTest::keyClick(&form, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Com1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QCOMPARE(form.sinkou, 2);
        QCOMPARE(game.message(), QStringLiteral("今日から、楽しい高校生活のはじまり！"));
    }

    void tabMovesAmongVisibleButtonsOnly()
    {
        PlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        QApplication::setActiveWindow(&form);
        game.clickTitle();
        game.playStoryTo(5); // the choice: three buttons
        form.Com1->setFocus();
        const QList<QWidget*> forward{form.Com2, form.Com3, form.Com1};
        for (QWidget* expected : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Com3));

        // Pressing Com3 hides Com2 and Com3: Tab then keeps to Com1.
        QTest::keyClick(form.Com3, Qt::Key_Return);
        QCOMPARE(form.scene, 3);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Com1));
        }
    }

    void hiddenButtonCannotBePressed()
    {
        Game game;
        TForm1& form = *game.form;
        QApplication::setActiveWindow(&form);
        game.clickTitle();
        const QStringList before = game.snapshot();
        QTest::keyClick(form.Com2, Qt::Key_Return);
        QTest::keyClick(form.Com3, Qt::Key_Space);
        QTest::mouseClick(form.Com2, Qt::LeftButton);
        QCOMPARE(game.snapshot(), before);
        QCOMPARE(game.random->reseeds(), 0);
    }

    void doubleClickOnTitleIsOneClick()
    {
        Game game;
        TForm1& form = *game.form;
        // Where Com1 appears beneath the title.
        const QPoint onCom1 = form.Com1->geometry().center();
        QTest::mousePress(form.Title, Qt::LeftButton, {}, onCom1);
        QTest::mouseRelease(form.Title, Qt::LeftButton, {}, onCom1);
        QVERIFY(form.Com1->isVisible());
        // The second click of the double click now lands on Com1.
        const QPoint local = form.Com1->mapFrom(&form, onCom1);
        QTest::mouseDClick(form.Com1, Qt::LeftButton, {}, local);
        QTest::mouseRelease(form.Com1, Qt::LeftButton, {}, local);
        QCOMPARE(form.sinkou, 1);
        QCOMPARE(game.message(), QStringLiteral("わたし、ポコ！"));
        QCOMPARE(game.random->reseeds(), 0);
        // The next single click is a press as usual.
        game.click(form.Com1);
        QCOMPARE(form.sinkou, 2);
    }

    void doubleClickOnButtonIsTwoPresses()
    {
        PlayFolder folder;
        Game game;
        TForm1& form = *game.form;
        game.clickTitle();
        doubleClick(form.Com1, form.Com1->rect().center());
        QCOMPARE(form.sinkou, 3);
        QCOMPARE(game.random->reseeds(), 2);

        // At the choice the second press of Com1 already moves to the next week.
        game.playStoryTo(5);
        doubleClick(form.Com1, form.Com1->rect().center());
        QCOMPARE(form.scene, 1);
        QCOMPARE(game.message(), QStringLiteral("～翌週～"));

        // Com2 is hidden by its first press: the second does nothing.
        game.playStoryTo(10);
        QCOMPARE(form.scene, 2);
        doubleClick(form.Com2, form.Com2->rect().center());
        QCOMPARE(form.scene, 3);
        QCOMPARE(form.week, 3);
    }
};

QTEST_MAIN(KeyboardAndDoubleClicksPressButtons)
#include "keyboard_and_double_clicks_press_buttons.moc"
