#include "platform/HandlerGuard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <stdexcept>

QString programTitle()
{
    // applicationFilePath() resolves the file actually running, not argv[0].
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return name.section(QLatin1Char('.'), 0, 0);
}

QString currentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void showErrorBox(QWidget* owner, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, programTitle(), {}, QMessageBox::Ok, owner);
    // The message names a path, and a path may hold anything: "<u>" or "&amp;"
    // must be shown as they are, not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
