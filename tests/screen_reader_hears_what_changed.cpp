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

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class ScreenReaderHearsWhatChanged : public QObject
{
    Q_OBJECT

private slots:
    void titleTellsHowToStartAndOffersPress()
    {
        Game game;
        TForm1& form = *game.form;
        NotificationListener listener(form);
        QAccessibleInterface* title = accessible(widget(form.Title));
        QVERIFY(title);
        QCOMPARE(title->text(QAccessible::Name), QString::fromUtf8(expected::text::titleName));
        QVERIFY(title->actionInterface());
        QVERIFY(title->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(title->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
        // The picture beneath answers no clicks, so it offers no press.
        QAccessibleInterface* picture = accessible(widget(form.Image1));
        QVERIFY(!picture->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        // Keys do nothing on the title, even with the keyboard focus there.
        QApplication::setActiveWindow(nativeWindow(form));
        QCOMPARE(QApplication::focusWidget(), widget(form.Title));
        const QStringList before = game.snapshot();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Tab})
            QTest::keyClick(widget(form.Title), key);
        QCOMPARE(game.snapshot(), before);
        QCOMPARE(listener.heard(), QStringList{});

        // The press action is the click.
        title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!form.Title->isVisible());
        QVERIFY(form.Com1->isVisible());
        QCOMPARE(form.sinkou, 1);
        QCOMPARE(listener.heard(),
                 QStringList{"笑顔で手をふるポコ。4月第1週。わたし、ポコ！ たのしさ 30、げんきど 30、まえむき 30、ハッピー 30"});
        // The keyboard goes to no button yet, as after a mouse click.
        QVERIFY(!qobject_cast<QPushButton*>(QApplication::focusWidget()));

        // A hidden title does nothing when pressed.
        const QStringList started = game.snapshot();
        title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(game.snapshot(), started);
        QCOMPARE(listener.heard().size(), 1);
    }

    void windowIsAFrameNamedByItsCaption()
    {
        Game game;
        QAccessibleInterface* window = accessible(nativeWindow(*game.form));
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Wenderlow"));
    }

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
            QVERIFY2(listener.heard().size() == presses + 1, qPrintable(where));
            const QString heard = listener.last();
            QVERIFY2(heard != QString::fromUtf8(Announcer::nothingNew), qPrintable(where));
            if (caption(form.Message) != message)
                QVERIFY2(heard.contains(QString::fromStdString(spokenLines(form.Message->caption()))),
                         qPrintable(where + ": " + heard));
            if (caption(form.Day) != day)
                QVERIFY2(heard.startsWith(caption(form.Day)), qPrintable(where + ": " + heard));
        }
        QCOMPARE(presses, expected::clicksInAGame - 1);
    }
};

QTEST_MAIN(ScreenReaderHearsWhatChanged)
#include "screen_reader_hears_what_changed.moc"
