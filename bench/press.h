#pragma once

// A left click in the middle of a control, as the player makes it; shared by
// the benchmarks that press the real window's buttons in process.

#include <QTest>
#include <QWidget>

namespace bench {

inline void click(QWidget* control)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

} // namespace bench
