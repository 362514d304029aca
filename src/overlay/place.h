#pragma once
// Where the overlay picture goes on the primary monitor, and the scale of its layout units.
#include <cstdint>
#include <string_view>

namespace bh {

struct ovRect {
  int32_t L = 0, T = 0, R = 0, B = 0;
  bool operator==(const ovRect&) const = default;
};

struct ovPoint {
  int32_t x = 0, y = 0;
  bool operator==(const ovPoint&) const = default;
};

// Pixels per layout unit for a system DPI (0, an unknown DPI, counts as 96).
float ovScale(unsigned dpi);
// Top-left corner of a W x H picture for a position code on the monitor rectangle (whole screen).
ovPoint ovPlace(std::string_view pos, const ovRect& monitor, int32_t w, int32_t h, float k);

}  // namespace bh
