#pragma once
// Bringing a top-level window to the user.
#include "base/win.h"

namespace bh {

// Shows the window, restores it when it is minimised, and asks for the foreground; false when the
// system refused the foreground (another program has the user's attention).
bool bringForward(HWND window);

}  // namespace bh
