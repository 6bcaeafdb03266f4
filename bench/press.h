#pragma once

// A left click in the middle of a control, as the player makes it; shared by
// the benchmarks that press the real window's buttons in process.

#include "core/Controls.h"
#include "backends/qt/QtPlatform.h"

#include <QTest>
#include <QWidget>

namespace bench {

inline void click(const Control* control)
{
    QWidget* widget = nativeWidget(*control);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The window of a form, repainted at once.
inline void repaint(const Form& form)
{
    nativeWindow(form)->repaint();
}

} // namespace bench
