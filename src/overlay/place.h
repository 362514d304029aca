#pragma once
// Which monitor the overlay picture goes on, where on it, and the scale of its layout units.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace bh {

struct ovRect {
  int32_t L = 0, T = 0, R = 0, B = 0;
  bool operator==(const ovRect&) const = default;
};

struct ovPoint {
  int32_t x = 0, y = 0;
  bool operator==(const ovPoint&) const = default;
};

// A monitor as the system describes it: its whole rectangle, its DPI (0 when unknown) and
// whether it is the primary one.
struct ovMonitor {
  ovRect rect;
  unsigned dpi = 0;
  bool primary = false;
  bool operator==(const ovMonitor&) const = default;
};

// The monitor the overlay goes on: the game's (the monitor the full-screen check last saw a
// window cover) while it is still there, else the primary, else the first; nullopt with none.
std::optional<ovMonitor> ovChooseMonitor(const std::vector<ovMonitor>& monitors, const std::optional<ovRect>& game);
// The DPI the overlay is laid out at: the monitor's own, else the system's, else the screen's
// (LOGPIXELSX); 0 (unknown) throughout counts as 96.
unsigned ovLayoutDpi(unsigned monitor, unsigned system, unsigned screen);

// Pixels per layout unit for a DPI (0, an unknown DPI, counts as 96).
float ovScale(unsigned dpi);
// Top-left corner of a W x H picture for a position code on the monitor rectangle (whole screen).
ovPoint ovPlace(std::string_view pos, const ovRect& monitor, int32_t w, int32_t h, float k);

}  // namespace bh
