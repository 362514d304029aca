#pragma once
// Audio ducking as start-up and the page routing call it.

namespace bh {

// Restores the volume of every program that was lowered.
void duckStop();

}  // namespace bh
