#pragma once
// Audio ducking as start-up and the page routing call it. Defined in duck_win.cpp.
#include <cstdint>
#include <string>
#include <vector>

namespace bh {

// Lowers other programs' audio by pct percent (on, 1..100) or asks for their levels back (any
// other request). Never waits; the first call starts the ducking worker.
void duckSet(bool on, std::int64_t pct);

// Restores the volume of every program that was lowered: when the worker runs, asks it to put the
// levels back at once and waits (2 s at most) until it has. What it cannot put back stays in the
// journal for the next start.
void duckStop();

// At the main window's start: puts back, on a thread of its own, whatever an earlier run of the
// program left lowered (a crash, End task, a device that was gone). Does not wait.
void duckReplayAtStart();
// The same for the uninstaller, which waits for it (up to ms) before the journal goes with the
// installation folder. Returns the programs the journal still holds lowered after it (their
// sessions not there now, so nothing could be set), for the uninstall notice; a replay not over
// in time has left on record what it has not done yet, so those are named too.
std::vector<std::string> duckReplayNow(int ms);

}  // namespace bh
