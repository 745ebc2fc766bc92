#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class QProgressBar;

namespace orvanta::pagekit {

// Advances the main window's progress bar while a long operation walks the rows of a register
// on the user-interface thread, and lets the window repaint every few dozen milliseconds so
// that it never looks frozen. User input waits until the operation ends. The bar goes back to
// 0 when the pump ends.
class ProgressPump
{
public:
    // total: the number of rows the operation will reach, asked as it goes (a save reloads).
    ProgressPump(QProgressBar* bar, std::function<int()> total);
    ~ProgressPump();
    ProgressPump(const ProgressPump&) = delete;
    ProgressPump& operator=(const ProgressPump&) = delete;

    // Inline: a walk calls for every row, and only every few rows is there more to do.
    void operator()(int done)
    {
        if ((++m_calls & checkEvery) != 1 && m_calls != 1 && done < m_nextValueAt)
            return;
        advance(done);
    }

private:
    static constexpr unsigned checkEvery = 15; // a mask: the clock and the total every 16th call

    void advance(int done);

    QPointer<QProgressBar> m_bar;
    std::function<int()> m_total;
    QElapsedTimer m_sincePump;
    int m_shown = -1;
    unsigned m_calls = 0;
    int m_nextValueAt = 0;
};

} // namespace orvanta::pagekit
