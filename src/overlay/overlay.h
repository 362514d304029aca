#pragma once
// The in-game overlay as start-up and the page routing call it.

namespace bh {

// Empties the overlay's participant list when the overlay window exists.
void overlayHide();

}  // namespace bh
