#pragma once
// The window's DPI and monitor and the lengths that follow from them, asked anew at each use (a
// window can move to a monitor of another DPI at any time).
#include "base/win.h"
#include "host/frame.h"

namespace bh {

// The window's DPI; 96 without GetDpiForWindow.
int dpi(HWND window);
// A system metric at a DPI; 8 without GetSystemMetricsForDpi.
int metric(int index, int dpi);
// A 96-DPI length at the window's DPI.
int scale(HWND window, int value);
// The work area of the monitor the window is (mostly) on.
Rect workArea(HWND window);

}  // namespace bh
