// An exception thrown in a handler ends it and becomes the error box.
#include "platform/HandlerGuard.h"
#include "support/ErrorBoxWatcher.h"
#include "platform/Controls.h"
#include "platform/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

class HandlerErrorsBecomeErrorBox : public QObject
{
    Q_OBJECT

private slots:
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
        ErrorBoxWatcher watcher;
        const auto fail = [&] {
            if (kind == 0)
                throw std::runtime_error(text.toStdString());
            if (kind == 1)
                throw std::logic_error("logic");
            throw 42;
        };
        bool after = false;
        guarded(game.form.get(), [&] {
            fail();
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(watcher.seen(), 1);
        QCOMPARE(watcher.text(), text);
        QCOMPARE(watcher.icon(), QMessageBox::Critical);
        QCOMPARE(watcher.buttons(), QStringList{QStringLiteral("OK")});
        QVERIFY(watcher.wasApplicationModal());
        QCOMPARE(watcher.owner(), static_cast<QWidget*>(game.form.get()));
    }

    void messageIsPlainTextAndFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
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
        guarded(game.form.get(), [&] { throw std::runtime_error(text.toStdString()); });
        QCOMPARE(watcher.seen(), 1);
        QCOMPARE(watcher.textFormat(), Qt::PlainText);
        QCOMPARE(watcher.text(), text);
        QVERIFY2(watcher.screen().contains(watcher.frame()),
                 qPrintable(QStringLiteral("box %1,%2 %3x%4").arg(watcher.frame().x()).arg(watcher.frame().y())
                                .arg(watcher.frame().width()).arg(watcher.frame().height())));
        QVERIFY(watcher.screen().contains(watcher.okButton()));
    }

    void titleIsTheRunningProgramsName()
    {
        Game game;
        ErrorBoxWatcher watcher;
        guarded(game.form.get(), [] { throw std::runtime_error("x"); });
        // A copy of this test under another name says what to expect.
        QCOMPARE(watcher.title(), qEnvironmentVariable("WENDERLOW_EXPECTED_TITLE", "handler_errors_become_error_box"));
    }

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
        run.start(copy, {QStringLiteral("titleIsTheRunningProgramsName")});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAllStandardOutput());
    }

    void unexpectedBoxIsReportedAndClosedAtOnce()
    {
        // What the game fixture does for every test: a handler that throws
        // where the test expects no box must fail it now, not at the time-out.
        QStringList reported;
        UnexpectedErrorBox sentry([&](const QString& text) { reported << text; });
        QWidget owner;
        owner.show();
        guarded(&owner, [] { throw std::runtime_error("Cannot open file \"/x/<u>y</u>.png\". 理由"); });
        QCOMPARE(reported, QStringList{QStringLiteral("Cannot open file \"/x/<u>y</u>.png\". 理由")});
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void handlerWithoutErrorShowsNothing()
    {
        Game game;
        ErrorBoxWatcher watcher;
        int runs = 0;
        guarded(game.form.get(), [&] { ++runs; });
        QTest::qWait(10);
        QCOMPARE(runs, 1);
        QCOMPARE(watcher.seen(), 0);
    }
};

QTEST_MAIN(HandlerErrorsBecomeErrorBox)
#include "handler_errors_become_error_box.moc"
