/*
 * Shows on a progress bar how far a long operation has come, letting the event loop run at
 * intervals so that the window keeps painting.
 */
#include "workstation/gui/registers/progresspump.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <algorithm>

namespace registers {

namespace {
constexpr int pumpIntervalMs = 40;
}

ProgressPump::ProgressPump(QProgressBar* bar, std::function<int()> total)
    : m_bar(bar), m_total(std::move(total))
{
    m_sincePump.start();
}

ProgressPump::~ProgressPump()
{
    if (m_bar)
        m_bar->setValue(0);
}

void ProgressPump::operator()(int done)
{
    if (m_bar) {
        // The bar tells how far through the register the operation is, whatever its size.
        const int total = std::max(1, m_total ? m_total() : 1);
        // Multiplied in 64 bits, as the product can pass int. On a bar of 0 to 100, 50 of 200
        // gives 50 * 100 / 200 = 25.
        const int value = m_bar->minimum()
            + int(qint64(std::min(done, total)) * (m_bar->maximum() - m_bar->minimum()) / total);
        if (value != m_shown) {
            m_bar->setValue(value);
            m_shown = value;
        }
    }
    if (m_sincePump.elapsed() >= pumpIntervalMs) {
        // User input waits, so no click starts another command midway.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_sincePump.restart();
    }
}

} // namespace registers
