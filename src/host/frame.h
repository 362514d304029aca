#pragma once
// The frameless window's arithmetic: sizes scaled by the DPI, where the mouse may resize the
// window, where the web view sits, and where a new window is placed. Lengths are 96-DPI units
// scaled by the window's DPI at the moment of use.
namespace bh {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

inline constexpr int kViewMargin = 5;    // around the web view of a normal main window
inline constexpr int kResizeZone = 6;    // from each outer edge
inline constexpr int kMinWidth = 940;    // main window's minimum outer size
inline constexpr int kMinHeight = 600;
// The strip the host keeps above a document that draws no caption of its own (an external site,
// a sign-in page, the runtime's error page), so the window can still be moved, maximised and
// closed through it.
inline constexpr int kCaptionStrip = 32;

// The strip's button back to the launcher: a square at the left end of the strip above `view`
// (the web view's rectangle, `strip` pixels below the strip's top). Empty without a strip.
Rect stripBackButton(const Rect& view, int strip);

// value × dpi / 96, rounding toward zero.
int scaleBy(int value, int dpi);

// Hit-test answers, with the system's numbers.
enum Hit : int {
  hitClient = 1,
  hitLeft = 10,
  hitRight = 11,
  hitTop = 12,
  hitTopLeft = 13,
  hitTopRight = 14,
  hitBottom = 15,
  hitBottomLeft = 16,
  hitBottomRight = 17,
};

// Resize zones `zone` wide inside the window's outer rectangle; corners before edges.
Hit hitTest(const Rect& window, int x, int y, int zone);

// The web view's rectangle in client coordinates: the client area, inset by `margin` on every
// side unless the window is maximised or fixed (`inset` false), and `caption` more at the top.
Rect viewBounds(const Rect& client, bool inset, int margin, int caption = 0);

// A window of the given outer size (already scaled), capped to the work area and centred in it.
Rect placeWindow(const Rect& work, int width, int height);

// The client rectangle of a maximised window: the proposed rectangle less the frame and padded
// border that a maximised window has beyond the screen's edge.
Rect maxInset(const Rect& proposed, int fx, int fy);

// The smallest outer size the user may drag the window to (already scaled), capped to the work
// area: on a small screen at a high DPI the page's minimum would otherwise push the window's
// bottom edge, and its resize border, off the screen.
struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
Size minTrack(const Rect& work, int minWidth, int minHeight);

// Edges of a monitor that an auto-hiding taskbar sits on.
enum Edge : unsigned { edgeLeft = 1, edgeTop = 2, edgeRight = 4, edgeBottom = 8 };
// Pixels a maximised window leaves free on such an edge, so the mouse can still reach the taskbar
// there and reveal it.
inline constexpr int kAutoHideStrip = 2;
// The maximised client rectangle less that strip on each edge in `edges`.
Rect autoHideInset(const Rect& client, unsigned edges);

}  // namespace bh
