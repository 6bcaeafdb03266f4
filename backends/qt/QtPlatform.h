#pragma once

// The Qt platform's side of the game's controls, for the in-process tests and
// the benchmarks, which drive and read the native widgets.
#include "core/Controls.h"
#include "core/Form.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <string>

// The running program file's name up to its first dot.
std::string programTitle();

// The widget that shows a control, and the window that shows a form.
QWidget* nativeWidget(const Control& control);
QWidget* nativeWindow(const Form& form);
// The notification widget that speaks the form's announcements.
QWidget* nativeAnnouncer(const Form& form);

// A picture as Qt draws it, without a copy: the image shares the picture's
// pixels and keeps the picture alive for as long as any copy of it lives.
QImage toQImage(SharedPicture picture);

// The families and size that stand for a font of the design.
QFont qtFont(const Font& font);
