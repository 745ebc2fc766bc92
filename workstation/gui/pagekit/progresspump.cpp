#include "workstation/gui/pagekit/progresspump.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <algorithm>

namespace orvanta::pagekit {

namespace {
constexpr int pumpIntervalMs = 40;
}

ProgressPump::ProgressPump(QProgressBar* bar, std::function<int()> total) : m_bar(bar), m_total(std::move(total))
{
    // A progress bar repaints itself at once on every visible step, which took longer than the
    // walk it showed; it is painted with the rest of the window at each pump instead.
    if (m_bar)
        m_bar->setUpdatesEnabled(false);
    m_sincePump.start();
}

ProgressPump::~ProgressPump()
{
    if (m_bar) {
        m_bar->setValue(0);
        m_bar->setUpdatesEnabled(true);
    }
}

void ProgressPump::advance(int done)
{
    if (m_bar) {
        // The bar tells how far through the register the operation is, whatever its size.
        const int total = std::max(1, m_total ? m_total() : 1);
        const int span = m_bar->maximum() - m_bar->minimum();
        const int value = m_bar->minimum() + int(qint64(std::min(done, total)) * span / total);
        if (value != m_shown) {
            m_bar->setValue(value);
            m_shown = value;
        }
        // The first count that shows as the next value.
        m_nextValueAt = span > 0 ? int((qint64(value - m_bar->minimum() + 1) * total + span - 1) / span) : total;
    }
    if (m_sincePump.elapsed() >= pumpIntervalMs) {
        if (m_bar)
            m_bar->setUpdatesEnabled(true);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (m_bar)
            m_bar->setUpdatesEnabled(false);
        m_sincePump.restart();
    }
}

} // namespace orvanta::pagekit
