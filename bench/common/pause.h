#pragma once

// The longest time the window does not answer while an operation runs: the longest wait of a
// 10 ms timer, the wait before its first tick and after its last included.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

inline double longestPause(const std::function<void()>& run)
{
    QElapsedTimer since;
    double longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    tick.start();
    since.start();
    run();
    longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
    return longest;
}

// "what  longest pause N ms (target <= 200)", marked when the target is missed.
inline void reportPause(int width, const char* what, double pauseMs)
{
    std::printf("%-*s longest pause %7.2f ms (target <= 200)%s\n", width, what, pauseMs,
                pauseMs <= 200 ? "" : "  MISSED");
}

} // namespace bench
