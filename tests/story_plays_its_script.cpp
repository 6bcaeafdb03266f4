// The story as the Qt widgets show it. What each step does is checked on
// every platform by tests/game; here, that the widgets follow: the message
// label's widget moves, the picture's accessible description is the file's,
// and each picture file shows as Qt's own reader reads it.
#include "expected/Expected.h"
#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"
#include "support/GameFixture.h"

#include <QAccessible>
#include <QTest>

namespace {

QImage fileAsQtReadsIt(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

QImage shown(const TForm1& form)
{
    return shownPicture(form.Image1).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class StoryPlaysItsScript : public QObject
{
    Q_OBJECT

private slots:
    void collapseMovesTheMessageWidgetAndDescribesThePicture()
    {
        const expected::Move& moved = expected::moves[0];
        QCOMPARE(QString::fromUtf8(moved.name), QStringLiteral("Message"));
        const QPoint designed(expected::controlRow("Message").left, expected::controlRow("Message").top);
        const QPoint lower(designed.x(), moved.top);

        StartedGame game;
        TForm1& form = *game.form;
        QCOMPARE(widget(form.Message)->pos(), designed);
        form.sinkou = moved.step;
        game.click(form.Com1);
        QCOMPARE(widget(form.Message)->pos(), lower);
        QCOMPARE(widget(form.Message)->size(), QSize(expected::controlRow("Message").width,
                                                     expected::controlRow("Message").height));
        // A screen reader hears what the new picture shows, as the file says it.
        const QString description = QImage("files/poko4.png").text("Description");
        QVERIFY(!description.isEmpty());
        QCOMPARE(QAccessible::queryAccessibleInterface(widget(form.Image1))->text(QAccessible::Description), description);

        // Nothing moves the message back.
        game.playStoryTo(28);
        QCOMPARE(widget(form.Message)->pos(), lower);
    }

    void picturesShowAsQtReadsTheirFiles_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* name : {"poko1", "poko2", "poko3", "poko4", "poko5", "blank", "angel", "end"})
            QTest::newRow(name) << QStringLiteral("files/%1.png").arg(QLatin1String(name));
    }

    // The game decodes its pictures itself; what its picture widget then
    // shows is what Qt's own PNG reader reads from the file.
    void picturesShowAsQtReadsTheirFiles()
    {
        QFETCH(QString, file);
        StartedGame game;
        TForm1& form = *game.form;
        form.Image1->loadFromFile(qPrintable(file));
        const QImage expected = fileAsQtReadsIt(file);
        QVERIFY(!expected.isNull());
        QCOMPARE(shown(form), expected);
        QCOMPARE(QAccessible::queryAccessibleInterface(widget(form.Image1))->text(QAccessible::Description),
                 QImage(file).text("Description"));
    }
};

QTEST_MAIN(StoryPlaysItsScript)
#include "story_plays_its_script.moc"
