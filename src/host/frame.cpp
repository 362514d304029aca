/*
 * Computes window geometry from its arguments alone, with right and bottom edges exclusive. A
 * maximised client area passes through maxInset() and then autoHideInset().
 */
#include "host/frame.h"

#include <algorithm>
#include <cstdint>

namespace bh {

// The 64-bit product keeps value * dpi from overflowing; at 144 DPI, 5 gives 720 / 96, cut to 7.
int scaleBy(int value, int dpi) { return static_cast<int>(int64_t(value) * dpi / 96); }

Hit hitTest(const Rect& w, int x, int y, int zone) {
  bool left = x < w.left + zone, right = x >= w.right - zone;
  bool top = y < w.top + zone, bottom = y >= w.bottom - zone;
  if (top && left) return hitTopLeft;
  if (top && right) return hitTopRight;
  if (bottom && left) return hitBottomLeft;
  if (bottom && right) return hitBottomRight;
  if (left) return hitLeft;
  if (right) return hitRight;
  if (top) return hitTop;
  if (bottom) return hitBottom;
  return hitClient;
}

Rect viewBounds(const Rect& client, bool inset, int margin, int caption) {
  Rect r = client;
  if (inset) r = {client.left + margin, client.top + margin, client.right - margin, client.bottom - margin};
  // Capping top at bottom gives a client area too short for the caption a view of zero height, not
  // a negative one.
  r.top = std::min(r.top + caption, r.bottom);
  return r;
}

Rect stripBackButton(const Rect& view, int strip) {
  if (strip <= 0) return {};
  int side = std::min(strip, view.width());
  return {view.left, view.top - strip, view.left + side, view.top};
}

Rect placeWindow(const Rect& work, int width, int height) {
  int w = std::min(work.width(), width), h = std::min(work.height(), height);
  // A window 1000 wide in a work area from 1920 to 3840 starts at 1920 + 460 = 2380.
  int x = work.left + (work.width() - w) / 2, y = work.top + (work.height() - h) / 2;
  return {x, y, x + w, y + h};
}

Rect maxInset(const Rect& p, int fx, int fy) { return {p.left + fx, p.top + fy, p.right - fx, p.bottom - fy}; }

Size minTrack(const Rect& work, int minWidth, int minHeight) {
  return {std::min(work.width(), minWidth), std::min(work.height(), minHeight)};
}

Rect autoHideInset(const Rect& c, unsigned edges) {
  Rect r = c;
  // The bits combine: edges 5 takes the strip off both left and right.
  if (edges & edgeLeft) r.left += kAutoHideStrip;
  if (edges & edgeTop) r.top += kAutoHideStrip;
  if (edges & edgeRight) r.right -= kAutoHideStrip;
  if (edges & edgeBottom) r.bottom -= kAutoHideStrip;
  return r;
}

}  // namespace bh
