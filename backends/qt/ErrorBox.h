#pragma once

#include "core/ErrorReport.h"

#include <QString>
#include <QWidget>

// The standard error box, modal over owner: error icon, one OK button. The
// message is shown as plain text, laid out left to right and broken anywhere
// a word must be; the box and its OK always lie within the screen, and a
// picture's path too long for it is shortened in its middle, with the whole
// message as the box's detailed text.
void showErrorBox(QWidget* owner, const QString& title, const ErrorReport& report);
