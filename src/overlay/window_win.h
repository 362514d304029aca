#pragma once
// The overlay window on its own thread: a topmost, click-through, never-activated layered window
// repainted from the shared overlay records.
#include "base/win.h"
#include "overlay/shared.h"

namespace bh {

inline constexpr UINT kOvRepaint = WM_APP + 5;
inline constexpr UINT_PTR kOvAnimTimer = 7;   // 90 ms, only while somebody speaks
inline constexpr UINT_PTR kOvCheckTimer = 8;  // 1000 ms full-screen re-check
inline constexpr DWORD kOvExStyle = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST;

// The process's overlay records.
ovShared& ovStore();
// Starts the overlay thread once and waits until its window exists.
void ovStart();
// Asks the overlay thread to repaint.
void ovKick();
// Pixels per layout unit on the overlay's monitor (overlay thread, or before it paints).
float ovK();

// The overlay window class and one window of it (hidden); the overlay thread makes its own with these.
HWND ovCreateWindow();
// One paint of the window from the shared records. Runs on the thread that owns the window; the
// timing tool drives it on a window of its own.
void ovPaint(HWND window);

}  // namespace bh
