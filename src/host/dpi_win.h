#pragma once
// The window's DPI and the lengths that follow from it, asked anew at each use (a window can move
// to a monitor of another DPI at any time).
#include "base/win.h"

namespace bh {

// The window's DPI; 96 without GetDpiForWindow.
int dpi(HWND window);
// A system metric at a DPI; 8 without GetSystemMetricsForDpi.
int metric(int index, int dpi);
// A 96-DPI length at the window's DPI.
int scale(HWND window, int value);

}  // namespace bh
