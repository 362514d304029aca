/*
 * Picks a monitor and a DPI by falling through candidates in order, and places the picture in that
 * monitor's coordinates.
 */
#include "overlay/place.h"

namespace bh {

std::optional<ovMonitor> ovChooseMonitor(const std::vector<ovMonitor>& monitors, const std::optional<ovRect>& game) {
  if (monitors.empty()) return std::nullopt;
  if (game)
    for (const ovMonitor& m : monitors)
      if (m.rect == *game) return m;
  for (const ovMonitor& m : monitors)
    if (m.primary) return m;
  return monitors.front();
}

unsigned ovLayoutDpi(unsigned monitor, unsigned system, unsigned screen) {
  return monitor ? monitor : system ? system : screen ? screen : 96;
}

float ovScale(unsigned dpi) { return float(dpi ? dpi : 96) / 96.0f; }

ovPoint ovPlace(std::string_view pos, const ovRect& m, int32_t w, int32_t h, float k) {
  int32_t side = int32_t(8 * k), bottom = int32_t(80 * k), height = m.B - m.T;
  // On a 1920 x 1080 monitor at the origin with k = 1 this is (8, 507).
  ovPoint p{m.L + side, m.T + height * 47 / 100};
  if (pos.ends_with('r')) p = {m.R - w - side, m.T + height * 28 / 100};
  // Only y changes, so a code such as "br" keeps the right-hand x.
  if (pos.starts_with('b')) p.y = m.B - h - bottom;
  return p;
}

}  // namespace bh
