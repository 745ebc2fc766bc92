#pragma once

#include <QByteArray>
#include <QHash>
#include <chrono>
#include <mutex>

namespace kelmarin {

// Slows guessing of one user's password, whichever client asks: after FreeTries wrong
// passwords each further answer for that user is given no sooner than 1, 2, 4 ... seconds
// (at most MaxWait) after the one before, and a right password forgets the wrong ones.
// Shared by the modules of a process; any thread.
class SignInThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int FreeTries = 5;
    static constexpr std::chrono::seconds MaxWait{30};

    // When the answer for user may be given; every answer for him takes its own place in line,
    // so clients asking at once do not share a wait. Never later than MaxWait from now.
    Clock::time_point scheduleAnswer(const QByteArray& user, Clock::time_point now = Clock::now());
    void recordAnswer(const QByteArray& user, bool matched);

private:
    struct Tries
    {
        int wrong = 0;
        Clock::time_point lastAnswer;
    };

    std::mutex m_mutex;
    QHash<QByteArray, Tries> m_tries; // only users who gave a wrong password since their last right one
};

} // namespace kelmarin
