#pragma once

// What the benchmarks of windows share.
#include <QApplication>

namespace bench {

// What the event loop does between two commands: pending layouts and paints done, widgets closed
// deleted. A benchmark runs no loop of its own, so without this every round would pay for the
// rounds before it.
inline void settleWindow()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace bench
