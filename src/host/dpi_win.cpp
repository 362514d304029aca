/*
 * Asks the system for DPI, metrics and work area, with fixed fallbacks where systemFns() holds no
 * pointer for a per-DPI call.
 */
#include "host/dpi_win.h"

#include "base/sysfn_win.h"
#include "host/frame.h"

namespace bh {

int dpi(HWND window) {
  auto getDpiForWindow = systemFns().getDpiForWindow;
  UINT d = getDpiForWindow ? getDpiForWindow(window) : 0;
  // A zero answer also becomes 96, so scale() does not shrink lengths to nothing.
  return d ? int(d) : 96;
}

int metric(int index, int d) {
  auto getSystemMetricsForDpi = systemFns().getSystemMetricsForDpi;
  return getSystemMetricsForDpi ? getSystemMetricsForDpi(index, UINT(d)) : 8;
}

int scale(HWND window, int value) { return scaleBy(value, dpi(window)); }

Rect workArea(HWND window) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi);
  return {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
}

}  // namespace bh
