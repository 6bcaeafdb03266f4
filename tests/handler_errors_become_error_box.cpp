// An exception thrown in a handler ends it and becomes the error box.
#include "core/Application.h"
#include "core/CaughtError.h"
#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"
#include "backends/qt/Widgets.h"
#include "core/pictures/Picture.h"
#include "core/pictures/PictureCheck.h"
#include "shared/CaseTables.h"
#include "support/ErrorBoxWatcher.h"
#include "support/GameFixture.h"
#include "support/NotificationListener.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The ways a press can reach a control.
enum class Way { Mouse, ReturnKey, SpaceKey, PressAction, ClickCall };

// Fetches the native widget behind the control and delivers one press by the chosen way. For
// ClickCall, only a ButtonWidget or an ImageWidget is clicked; any other widget gets no press at
// all.
void press(Way way, const Control* target)
{
    QWidget* control = nativeWidget(*target);
    switch (way) {
    case Way::Mouse: QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center()); break;
    case Way::ReturnKey: QTest::keyClick(control, Qt::Key_Return); break;
    case Way::SpaceKey: QTest::keyClick(control, Qt::Key_Space); break;
    case Way::PressAction: {
        // What a screen reader's press does through AT-SPI; a button's press
        // action clicks it after a short animation.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        // QVERIFY in this void helper ends only the helper. The caller goes on, but QTest has
        // already recorded the failure.
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // This wait must outlast the press action's animation. Otherwise a snapshot taken right
        // after press() would come before the click has happened.
        QTest::qWait(300);
        break;
    }
    case Way::ClickCall:
        if (auto* button = qobject_cast<ButtonWidget*>(control))
            button->click();
        else if (auto* picture = qobject_cast<ImageWidget*>(control))
            picture->click();
        break;
    }
}

// How much dark ink a picture of text holds.
qint64 ink(const QImage& picture)
{
    // Converting to 8-bit grey makes every pixel one byte. A byte below 128 counts as one dark
    // pixel: black text at 0 counts, white paper at 255 does not.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    qint64 dark = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            dark += row[x] < 128;
    }
    return dark;
}

// A path of folders with the given names up to about so many bytes.
QByteArray pathOf(const QByteArray& name, int bytes)
{
    // Each segment is "/" plus the name plus one digit cycling 0 to 9. One is added only while the
    // result, with the 16-byte "/files/poko1.png" tail, stays within bytes. For example, the
    // 19-byte "folder with spaces " with a limit of 4438 gives 210 segments of 21 bytes, so the
    // path is 4414 bytes plus the tail, 4430 in all.
    QByteArray path("/tmp");
    for (int i = 0; path.size() + name.size() + 17 < bytes; ++i)
        path += '/' + name + QByteArray::number(i % 10);
    return path + "/files/poko1.png";
}

} // namespace

// Way must be registered as a metatype before QTest::addColumn<Way> and QFETCH(Way, …) can carry
// it through the data rows.
Q_DECLARE_METATYPE(Way)

class HandlerErrorsBecomeErrorBox : public QObject
{
    Q_OBJECT

private slots:
    // kind chooses what the handler throws. 0 throws a runtime_error with the row's own text,
    // including non-ASCII characters. 1 throws a logic_error. 2 throws an int, which is not a
    // std::exception and must be shown as "Unknown error".
    void thrownErrorShowsTheBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("runtime_error") << 0 << "Cannot open file \"/x/y.png\". 理由";
        QTest::newRow("logic_error") << 1 << "logic";
        QTest::newRow("not a std::exception") << 2 << "Unknown error";
    }

    void thrownErrorShowsTheBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Game game;
        // The watcher is made before the handler runs, so it is already there when the box opens
        // during runHandler.
        ErrorBoxWatcher watcher;
        const auto fail = [&] {
            if (kind == 0)
                throw std::runtime_error(text.toStdString());
            if (kind == 1)
                throw std::logic_error("logic");
            throw 42;
        };
        bool after = false;
        game.form->runHandler([&] {
            fail();
            after = true;
        });
        // after stays false: the throw ended the handler before its next statement.
        QVERIFY(!after);
        QCOMPARE(watcher.seen(), 1);
        QCOMPARE(watcher.text(), text);
        QCOMPARE(watcher.icon(), QMessageBox::Critical);
        QCOMPARE(watcher.buttons(), QStringList{QStringLiteral("OK")});
        // The box must block the whole application and belong to the form's native window, not
        // appear as a free-standing window.
        QVERIFY(watcher.wasApplicationModal());
        QCOMPARE(watcher.owner(), nativeWindow(*game.form));
    }

    void messageIsPlainTextAndFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        // Tags, an entity and an img element, which a rich-text label would render instead of
        // showing as typed.
        QTest::newRow("markup in the path")
            << "Cannot open file \"/tmp/<u>a</u> &amp; <img src=/usr/share/icons/x.png>/files/poko1.png\". "
               "No such file or directory.";
        // A folder name may be 255 bytes long, with nowhere to break it.
        QTest::newRow("very long path")
            << QStringLiteral("Cannot open file \"/tmp/%1/%1/files/poko1.png\". No such file or directory.")
                   .arg(QString(255, QLatin1Char('x')));
    }

    void messageIsPlainTextAndFitsTheScreen()
    {
        QFETCH(QString, text);
        Game game;
        ErrorBoxWatcher watcher;
        game.form->runHandler([&] { throw std::runtime_error(text.toStdString()); });
        QCOMPARE(watcher.seen(), 1);
        // Plain text format is what makes the markup row show its characters literally. The
        // comparison below then checks they came through unchanged.
        QCOMPARE(watcher.textFormat(), Qt::PlainText);
        QCOMPARE(watcher.text(), text);
        // On failure, the message prints the box's position and size, so an off-screen box can be
        // located.
        QVERIFY2(watcher.screen().contains(watcher.frame()),
                 qPrintable(QStringLiteral("box %1,%2 %3x%4").arg(watcher.frame().x()).arg(watcher.frame().y())
                                .arg(watcher.frame().width()).arg(watcher.frame().height())));
        QVERIFY(watcher.screen().contains(watcher.okButton()));
    }

    void titleIsTheRunningProgramsName()
    {
        Game game;
        ErrorBoxWatcher watcher;
        game.form->runHandler([] { throw std::runtime_error("x"); });
        // A copy of this test under another name says what to expect.
        QCOMPARE(watcher.title(), qEnvironmentVariable("WENDERLOW_EXPECTED_TITLE", "handler_errors_become_error_box"));
    }

    // Copies this test binary under a name with two dots and runs only the title test in the copy,
    // expecting "wenderlow". That passes only if the title is the program name up to its first
    // dot. The offscreen platform lets the child run without a display.
    void dottedProgramNameIsCutAtTheFirstDot()
    {
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("wenderlow.x86_64.bin"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WENDERLOW_EXPECTED_TITLE"), QStringLiteral("wenderlow"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(environment);
        // Passing a slot name makes QTest run that slot alone in the child.
        run.start(copy, {QStringLiteral("titleIsTheRunningProgramsName")});
        QVERIFY(run.waitForFinished(60000));
        // The child must exit normally with code 0, meaning its test passed. Its standard output
        // becomes the failure message.
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAllStandardOutput());
    }

    void unexpectedBoxIsReportedAndClosedAtOnce()
    {
        // What the game fixture does for every test: a handler that throws
        // where the test expects no box must fail it now, not at the time-out.
        QStringList reported;
        // The sentry receives the text of any box that opens.
        UnexpectedErrorBox sentry([&](const QString& text) { reported << text; });
        Form owner(100, 100, makeWindowPeer);
        owner.show();
        // The reported text must keep the markup and the non-ASCII reason exactly as thrown.
        owner.runHandler([] { throw std::runtime_error("Cannot open file \"/x/<u>y</u>.png\". 理由"); });
        QCOMPARE(reported, QStringList{QStringLiteral("Cannot open file \"/x/<u>y</u>.png\". 理由")});
        // No modal widget is left afterwards, so the sentry closed the box at once instead of
        // leaving it waiting for a click.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void noPressReachesTheGameBehindTheBox_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("picturesBack");
        const struct {
            const char* name;
            Way way;
        } ways[] = {{"mouse", Way::Mouse}, {"Return", Way::ReturnKey}, {"Space", Way::SpaceKey},
                    {"press action", Way::PressAction}, {"click()", Way::ClickCall}};
        for (const auto& way : ways) {
            // Without the pictures a press would open a second box; with them
            // it would play the activity behind the first.
            QTest::addRow("%s, pictures missing", way.name) << way.way << false;
            // Each of the five ways is paired with both states of the pictures, giving ten rows.
            QTest::addRow("%s, pictures back", way.name) << way.way << true;
        }
    }

    void noPressReachesTheGameBehindTheBox()
    {
        QFETCH(Way, way);
        QFETCH(bool, picturesBack);
        StartedGame game(false);
        TForm1& form = *game.form;
        form.Koudoustart();
        // The state at the choice, taken before the box, is the baseline every later snapshot must
        // equal.
        const QStringList atTheChoice = game.snapshot();
        NotificationListener listener(*game.form);
        ErrorBoxWatcher watcher;
        QStringList duringTheBox;
        qsizetype heardDuringTheBox = -1;
        bool boxWasUp = false;
        // This callback runs while the box is showing. It makes the game ready to play Com3 and
        // presses it, then records whether the box was up, the game's state, and how many
        // notifications were heard.
        watcher.whileShown([&](QMessageBox*) {
            if (picturesBack)
                game.folder.copyFiles();
            listener.clear();
            // The same random script is used again after the box closes. A press that got through
            // here would therefore play just as the later one does.
            game.random->script({1, 2});
            press(way, form.Com3);
            boxWasUp = form.errorBoxShowing();
            duringTheBox = game.snapshot();
            heardDuringTheBox = listener.heard().size();
        });
        // Clicking Com2 is what raises the box: its handler fails while the pictures are missing.
        // The callback above runs during that box.
        game.click(form.Com2);
        QVERIFY(boxWasUp);
        QCOMPARE(watcher.seen(), 1);
        // Nothing changed while the box was up, no notification was heard, and nothing changed
        // after it closed either.
        QCOMPARE(duringTheBox, atTheChoice);
        QCOMPARE(heardDuringTheBox, 0);
        QCOMPARE(game.snapshot(), atTheChoice);
        QVERIFY(!form.errorBoxShowing());

        // The same press, with the box gone and the pictures there, plays.
        game.folder.copyFiles();
        game.random->script({1, 2});
        press(way, form.Com3);
        QCOMPARE(watcher.seen(), 1);
        QCOMPARE(form.scene, 3);
    }

    void titlePressBehindTheBoxStartsNothing_data()
    {
        QTest::addColumn<Way>("way");
        // Every way the title picture takes a press.
        QTest::newRow("mouse") << Way::Mouse;
        QTest::newRow("Return") << Way::ReturnKey;
        QTest::newRow("Space") << Way::SpaceKey;
        QTest::newRow("press action") << Way::PressAction;
        QTest::newRow("click()") << Way::ClickCall;
    }

    void titlePressBehindTheBoxStartsNothing()
    {
        QFETCH(Way, way);
        Game game;
        ErrorBoxWatcher watcher;
        const QStringList atTheTitle = game.snapshot();
        QStringList duringTheBox;
        watcher.whileShown([&](QMessageBox*) {
            // The title picture is pressed while the box is up. Both snapshots must equal the
            // title state.
            press(way, game.form->Title);
            duringTheBox = game.snapshot();
        });
        game.form->runHandler([] { throw std::runtime_error("x"); });
        QCOMPARE(watcher.seen(), 1);
        QCOMPARE(duringTheBox, atTheTitle);
        QCOMPARE(game.snapshot(), atTheTitle);

        // After the box, the same press on the title starts the game, reaching scene 1.
        press(way, game.form->Title);
        QCOMPARE(game.form->scene, 1);
    }

    void pathIsShownAsItIs_data()
    {
        // A folder's name as the system stores it, and as the box shows it;
        // the core's suite holds the same table to the visible text alone.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        // The rows come from the shared visible-text table: stored holds a folder name's raw
        // bytes, shown holds what the box must display.
        for (const VisibleTextCase& row : visibleTextCases())
            QTest::newRow(row.name.c_str()) << QByteArray::fromStdString(row.stored)
                                            << QString::fromStdString(row.shown);
    }

    void pathIsShownAsItIs()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QtPlayFolder folder(false);
        // encodeName turns the play folder's path into the system's bytes. The raw name bytes are
        // appended to that, so a name that is not UTF-8 survives untouched.
        const QByteArray where = QFile::encodeName(folder.path()) + '/' + name;
        // mkdir must succeed with mode 0700 before the guard is armed.
        QCOMPARE(::mkdir(where.constData(), 0700), 0);
        // A name that is not UTF-8 has no QString of its own, and the
        // temporary folder cannot remove it: go in and out by its bytes.
        const auto leave = qScopeGuard([&] {
            QVERIFY(QDir::setCurrent(folder.path()));
            ::rmdir(where.constData());
        });
        // Entering the folder makes the relative "files/poko1.png" resolve inside it, where no
        // such file exists.
        QCOMPARE(::chdir(where.constData()), 0);
        Form owner(100, 100, makeWindowPeer);
        ErrorBoxWatcher watcher;
        owner.runHandler([] { loadPicture("files/poko1.png"); });
        QCOMPARE(watcher.seen(), 1);
        // The expected message joins the cleaned play-folder path with the shown form of the name.
        QCOMPARE(watcher.text(), QStringLiteral("Cannot open file \"%1/%2/files/poko1.png\". No such file or directory.")
                                     .arg(QDir::cleanPath(folder.path()), shown));
    }

    void boxLiesOnTheScreen_data()
    {
        QTest::addColumn<QByteArray>("path");
        // 1: the path must be shortened, 0: it must not, -1: that depends on the screen.
        QTest::addColumn<int>("shortened");
        QTest::newRow("a folder name of 254 letters")
            << QByteArray("/tmp/wenderlow-game-abc/") + QByteArray(254, 'x') + "/files/poko1.png" << -1;
        // pathOf gives 4430 bytes here, just under the limit.
        QTest::newRow("a path of 4438 bytes") << pathOf("folder with spaces ", 4438) << -1;
        // The 250-byte name makes 252-byte segments: 47 of them, 11864 bytes in all.
        QTest::newRow("a path of 12076 bytes") << pathOf(QByteArray(250, 'd'), 12076) << 1;
        // A right-to-left override and a newline in the path must leave the message unshortened.
        QTest::newRow("bidi and newline") << QByteArray("/tmp/rtl-\u202Egnp.1okop/new\nline/files/poko1.png") << 0;
    }

    void boxLiesOnTheScreen()
    {
        // Run again on screens of other sizes by boxLiesOnEveryScreen.
        QFETCH(QByteArray, path);
        QFETCH(int, shortened);
        // When run as a child of boxLiesOnEveryScreen, the actual screen must match the requested
        // size. A config that failed to apply then fails instead of silently testing the default
        // screen.
        const QString screenSize = qEnvironmentVariable("WENDERLOW_EXPECTED_SCREEN");
        if (!screenSize.isEmpty()) {
            const QSize size = QGuiApplication::primaryScreen()->geometry().size();
            QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), screenSize);
        }
        const std::string reason = "No such file or directory.";
        // full is the unshortened message PictureError builds. It is what a shortened box must
        // carry as detailed text.
        const QString full = QString::fromUtf8(PictureError(path.toStdString(), reason).what());
        Game game;
        ErrorBoxWatcher watcher;
        QImage drawn;
        QImage everyCharacter;
        // Grabs the label exactly as drawn. It also paints the same text, broken at any character,
        // onto a white sheet of the label's content width, giving the ink of every character.
        watcher.whileShown([&](QMessageBox* box) {
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            drawn = label->grab().toImage();
            // The same text broken anywhere, on a sheet with room for it all.
            const QRect area = label->contentsRect();
            everyCharacter = QImage(area.width(), 20000, QImage::Format_RGB32);
            everyCharacter.fill(Qt::white);
            QPainter painter(&everyCharacter);
            painter.setFont(label->font());
            painter.setPen(label->palette().color(label->foregroundRole()));
            painter.drawText(everyCharacter.rect(), Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, label->text());
        });
        game.form->runHandler([&] { throw PictureError(path.toStdString(), reason); });
        QCOMPARE(watcher.seen(), 1);

        const QString where = QStringLiteral("box %1,%2 %3x%4 on %5x%6").arg(watcher.frame().x()).arg(watcher.frame().y())
                                  .arg(watcher.frame().width()).arg(watcher.frame().height())
                                  .arg(watcher.screen().width()).arg(watcher.screen().height());
        QVERIFY2(watcher.screen().contains(watcher.frame()), qPrintable(where));
        QVERIFY2(watcher.screen().contains(watcher.okButton()), qPrintable(where));
        // The start of the path, its file's name and the whole reason are shown.
        const QString text = watcher.text();
        QVERIFY2(text.startsWith(QStringLiteral("Cannot open file \"/tmp/")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("poko1.png\". No such file or directory.")), qPrintable(text));
        // The box either shows the whole message with no detailed text, or a shorter one. The
        // shorter one has an ellipsis before the file name and keeps the whole message as detailed
        // text. The shortened column forbids the first outcome for 1 and the second for 0.
        if (text == full) {
            QCOMPARE(watcher.detailedText(), QString());
            QVERIFY(shortened != 1);
        } else {
            QVERIFY2(shortened != 0, qPrintable(where));
            QVERIFY(text.contains(QStringLiteral("…/poko1.png")));
            QVERIFY(text.size() < full.size());
            // The whole message can still be read and copied.
            QCOMPARE(watcher.detailedText(), full);
        }
        // No character is cut at the edge: the label shows as much ink as
        // its text has.
        const qint64 shown = ink(drawn), whole = ink(everyCharacter);
        // The label must show at least 85 percent of the sheet's dark pixels, by integer
        // arithmetic. For example, 10000 on the sheet needs at least 8500 in the label.
        QVERIFY2(shown >= whole * 85 / 100, qPrintable(QStringLiteral("%1 of %2 dark pixels shown; %3").arg(shown).arg(whole)
                                                            .arg(where)));
    }

    void boxLiesOnEveryScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320 x 240") << QSize(320, 240);
        QTest::newRow("640 x 480") << QSize(640, 480);
        QTest::newRow("1024 x 768") << QSize(1024, 768);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    }

    // Writes an offscreen-platform config with one screen of the given size and runs
    // boxLiesOnTheScreen in a child on it. The expected size is passed so the child can check the
    // config took effect. Merged output becomes the failure message.
    void boxLiesOnEveryScreen()
    {
        QFETCH(QSize, screen);
        QTemporaryDir folder;
        const QString config = folder.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                  "\"height\": %2}]}")
                       .arg(screen.width()).arg(screen.height()).toUtf8());
        file.close();
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QStringLiteral("WENDERLOW_EXPECTED_SCREEN"),
                           QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("boxLiesOnTheScreen")});
        QVERIFY(run.waitForFinished(120000));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());
    }

    void handlerWithoutErrorShowsNothing()
    {
        Game game;
        ErrorBoxWatcher watcher;
        int runs = 0;
        game.form->runHandler([&] { ++runs; });
        // A short wait gives any box raised later by the event loop the chance to appear before
        // seen() is checked.
        QTest::qWait(10);
        QCOMPARE(runs, 1);
        QCOMPARE(watcher.seen(), 0);
    }
};

QTEST_MAIN(HandlerErrorsBecomeErrorBox)
#include "handler_errors_become_error_box.moc"
