/*
 * Restores a minimised window before asking for the foreground, and reports the answer.
 */
#include "base/window_win.h"

namespace bh {

bool bringForward(HWND window) {
  ShowWindow(window, SW_SHOW);
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  return SetForegroundWindow(window) != FALSE;
}

}  // namespace bh
