/*
 * Works out when a sign-in answer may be given from the count of wrong tries that recordAnswer
 * keeps for each user, with both methods under one mutex.
 */
#include "server/core/signinthrottle.h"

#include <algorithm>

namespace kelmarin {

SignInThrottle::Clock::time_point SignInThrottle::scheduleAnswer(const QByteArray& user, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_tries.find(user);
    if (found == m_tries.end() || found->wrong < FreeTries)
        return now;
    // With 5 wrong tries the wait is 1 s, with 6 it is 2 s, with 9 it is 16 s; from 10 on 32 s is
    // cut to 30.
    const int doublings = std::min(found->wrong - FreeTries, 5); // 2^5 s is past the cap already
    const std::chrono::seconds wait = std::min<std::chrono::seconds>(std::chrono::seconds(1 << doublings), MaxWait);
    // Counted from the last reserved time if that is still ahead: two requests at once with a 2 s
    // wait get now + 2 and now + 4.
    const Clock::time_point at = std::min(std::max(now, found->lastAnswer) + wait, now + MaxWait);
    found->lastAnswer = at;
    return at;
}

void SignInThrottle::recordAnswer(const QByteArray& user, bool matched)
{
    std::lock_guard lock(m_mutex);
    if (matched) {
        m_tries.remove(user);
        return;
    }
    ++m_tries[user].wrong;
}

} // namespace kelmarin
