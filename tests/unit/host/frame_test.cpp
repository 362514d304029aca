/*
 * Tests the window geometry as plain arithmetic on rectangles, with no window needed. Sizes are
 * given for 96 DPI and pass through scaleBy first; the resulting pixels then feed hit testing, the
 * view's bounds, placement and the minimum size. Rectangles are left, top, right, bottom, with
 * right and bottom just outside the area. Coordinates may be negative, as on a monitor left of the
 * main one.
 */
#include "host/frame.h"

#include <gtest/gtest.h>

namespace bh {
namespace {

TEST(Frame, ScalesFromNinetySixUnitsRoundingTowardZero) {
  // The result is value * dpi / 96 cut to a whole number: 5 at 144 DPI is 7.5 and gives 7.
  struct Case { int value, dpi, want; } cases[] = {
      {940, 96, 940}, {940, 144, 1410}, {600, 144, 900}, {1280, 144, 1920}, {820, 144, 1230},
      {5, 144, 7}, {6, 144, 9}, {5, 120, 6}, {6, 120, 7}, {620, 192, 1240},
  };
  for (auto c : cases) EXPECT_EQ(scaleBy(c.value, c.dpi), c.want) << c.value << " at " << c.dpi;
}

TEST(Frame, HitTestFindsZonesCornersFirst) {
  const Rect w{100, 200, 1380, 1020};
  // The zone is 6 pixels here. On the left x = 100 to 105 hits and 106 does not; on the right,
  // where the edge 1380 is exclusive, 1374 is the first hit. A point just outside, x = 99, still
  // counts as the left edge.
  const int e = scaleBy(kResizeZone, 96);
  struct Case { int x, y; Hit want; } cases[] = {
      {103, 600, hitLeft},        {103, 203, hitTopLeft},      {1377, 203, hitTopRight},
      {103, 1017, hitBottomLeft}, {1377, 1017, hitBottomRight}, {700, 203, hitTop},
      {700, 1014, hitBottom},     {1374, 600, hitRight},       {1373, 600, hitClient},
      {106, 600, hitClient},      {105, 600, hitLeft},         {700, 205, hitTop},
      {700, 206, hitClient},      {700, 1013, hitClient},      {99, 600, hitLeft},
  };
  for (auto c : cases) EXPECT_EQ(hitTest(w, c.x, c.y, e), c.want) << c.x << "," << c.y;
}

TEST(Frame, HitZonesGrowWithTheDpi) {
  const Rect w{0, 0, 1920, 1230};
  const int e = scaleBy(kResizeZone, 144);  // 9
  EXPECT_EQ(hitTest(w, 8, 500, e), hitLeft);
  EXPECT_EQ(hitTest(w, 9, 500, e), hitClient);
  EXPECT_EQ(hitTest(w, 1911, 500, e), hitRight);
  EXPECT_EQ(hitTest(w, 1910, 500, e), hitClient);
}

TEST(Frame, ViewSitsInsideTheMarginUnlessMaximisedOrFixed) {
  const Rect client{0, 0, 1280, 820};
  // The margin is 5 at 96 DPI and 7 at 144. Without the flag the view takes the whole client area,
  // margin or not.
  EXPECT_EQ(viewBounds(client, true, scaleBy(kViewMargin, 96)), (Rect{5, 5, 1275, 815}));
  EXPECT_EQ(viewBounds(client, true, scaleBy(kViewMargin, 144)), (Rect{7, 7, 1273, 813}));
  EXPECT_EQ(viewBounds(client, false, scaleBy(kViewMargin, 96)), client);
}

TEST(Frame, TheStripsBackButtonSitsAtItsLeftEnd) {
  // The last argument reserves a strip above the view, so the view's top is 4 + 32 = 36.
  // stripBackButton works back from there: its top is 36 - 32 = 4, its left is the view's.
  Rect view = viewBounds({0, 0, 800, 600}, true, 4, 32);
  EXPECT_EQ(stripBackButton(view, 32), (Rect{4, 4, 36, 36}));
  EXPECT_EQ(stripBackButton({0, 48, 800, 600}, 48), (Rect{0, 0, 48, 48}));  // at 150 %
  EXPECT_EQ(stripBackButton(view, 0), Rect{});
  EXPECT_EQ(stripBackButton({0, 32, 10, 600}, 32).width(), 10);  // never wider than the window
}

// The size is capped before centring. The other way round, a height of 1230 in 1040 would put the
// top at (1040 - 1230) / 2 = -95, with the upper edge off the screen.
TEST(Frame, WindowIsCentredAndCappedToTheWorkArea) {
  // A 1920x1040 work area takes the 1280x820 main window centred.
  EXPECT_EQ(placeWindow({0, 0, 1920, 1040}, 1280, 820), (Rect{320, 110, 1600, 930}));
  // At 144 DPI the window asks for 1920x1230 and is capped on both axes.
  EXPECT_EQ(placeWindow({0, 0, 1920, 1040}, scaleBy(1280, 144), scaleBy(820, 144)), (Rect{0, 0, 1920, 1040}));
  // A narrower work area: full width at its left edge, centred vertically.
  EXPECT_EQ(placeWindow({-1024, 40, 0, 808}, 1280, 600), (Rect{-1024, 124, 0, 724}));
  // Odd leftovers round toward zero.
  EXPECT_EQ(placeWindow({0, 0, 1001, 701}, 620, 460), (Rect{190, 120, 810, 580}));
}

TEST(Frame, MaximisedClientAreaLosesFrameAndPaddedBorder) {
  // Without GetSystemMetricsForDpi every metric reads 8: 8 + 8 on each side.
  EXPECT_EQ(maxInset({-16, -16, 1936, 1056}, 8 + 8, 8 + 8), (Rect{0, 0, 1920, 1040}));
  // The horizontal and vertical insets are separate: 8 brings the left edge to 0, while 7 leaves
  // the top at -1.
  EXPECT_EQ(maxInset({-8, -8, 1928, 1048}, 4 + 4, 3 + 4), (Rect{0, -1, 1920, 1041}));
}

}  // namespace
TEST(Frame, MinimumTrackSizeFitsTheWorkArea) {
  // 940 x 600 at 120 and 144 DPI on small screens: the page's minimum, capped to what is there.
  EXPECT_EQ(minTrack({0, 0, 1366, 728}, scaleBy(kMinWidth, 120), scaleBy(kMinHeight, 120)), (Size{1175, 728}));
  // Each axis is capped by itself: 940 doubles to 1880 and fits, 600 doubles to 1200 and is cut to
  // 1040.
  EXPECT_EQ(minTrack({0, 0, 1920, 1040}, scaleBy(kMinWidth, 192), scaleBy(kMinHeight, 192)), (Size{1880, 1040}));
  EXPECT_EQ(minTrack({0, 0, 1366, 728}, scaleBy(kMinWidth, 144), scaleBy(kMinHeight, 144)), (Size{1366, 728}));
  // The work area's width is right minus left, 1920 here; its right edge alone is 0 and would cap
  // the window to nothing.
  EXPECT_EQ(minTrack({-1920, 0, 0, 1040}, 940, 600), (Size{940, 600})) << "a monitor left of the main one";
}

TEST(Frame, AutoHideTaskbarKeepsAStripOnItsEdge) {
  // Each flagged edge gives up 2 pixels, and the flags combine as bits. A maximised window
  // covering the whole edge could keep a hidden taskbar from sliding out.
  const Rect c{0, 0, 1920, 1080};
  EXPECT_EQ(autoHideInset(c, 0), c);
  EXPECT_EQ(autoHideInset(c, edgeBottom), (Rect{0, 0, 1920, 1078}));
  EXPECT_EQ(autoHideInset(c, edgeLeft | edgeTop), (Rect{2, 2, 1920, 1080}));
  EXPECT_EQ(autoHideInset(c, edgeRight | edgeBottom | edgeLeft | edgeTop), (Rect{2, 2, 1918, 1078}));
}

}  // namespace bh
