#pragma once

#include <functional>

namespace dataset {

// Runs work on a thread kept for it while the calling thread's events, user input excepted, keep
// being processed: its windows stay painted and its timers fire. Returns when the work has ended
// and rethrows what it threw. The work may use what the caller's events never touch meanwhile,
// such as a connection the caller owns and lends for that time; it may not run aside itself.
// Without an application object there are no events, and the work runs in place.
void runAside(const std::function<void()>& work);

} // namespace dataset
