#pragma once

#include <QString>
#include <QWidget>

// The standard error box, modal over owner: error icon, one OK button. The
// message is shown as plain text, and the box stays on the screen.
void showErrorBox(QWidget* owner, const QString& title, const QString& message);
