#pragma once

// File descriptors of this process: a server that runs out of them aborts inside the event loop
// (a thread's loop cannot get its wake-up), so each connection is weighed against what is free.
namespace automation::descriptors {

// Raises the soft limit of open files to the hard one.
void raiseLimit();
// Whether count more descriptors can be opened now, against the limit as it stands now: it may
// have been lowered from outside (prlimit) since the start.
bool haveRoomFor(int count);
// Closes a descriptor no socket object owns (one accepted and refused, or never handed over).
void close(long long descriptor);

} // namespace automation::descriptors
