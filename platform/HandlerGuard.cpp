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
    QMessageBox box(QMessageBox::Critical, programTitle(), message, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
