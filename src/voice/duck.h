#pragma once
// Audio ducking as start-up and the page routing call it. Defined in duck_win.cpp.
#include <cstdint>
#include <string>

namespace bh {

// Lowers other programs' audio by pct percent (on, 1..100) or asks for their levels back (any
// other request). Never waits; the first call starts the ducking worker.
void duckSet(bool on, std::int64_t pct);

// Restores the volume of every program that was lowered: when the worker runs, asks it to stop and
// waits 800 ms for the restore.
void duckStop();

}  // namespace bh
