#pragma once
// The overlay picture: a note panel and the participants in one of four styles, laid out over an
// abstract canvas (GDI+ in the program, a recording canvas in the tests).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/shared.h"
#include "overlay/state.h"

namespace bh {

using ovColor = uint32_t;  // 0xAARRGGBB

// The drawing operations the layout needs. Coordinates and sizes are pixels of the surface.
class ovCanvas {
 public:
  virtual ~ovCanvas() = default;
  virtual void fillRound(ovColor c, float x, float y, float w, float h, float r) = 0;
  virtual void strokeRound(ovColor c, float x, float y, float w, float h, float r, float width) = 0;
  virtual void fillCircle(ovColor c, float cx, float cy, float r) = 0;
  virtual void ring(ovColor c, float cx, float cy, float r, float width) = 0;
  virtual void fillRect(ovColor c, float x, float y, float w, float h) = 0;
  // An arc of the ellipse in the box (angles in degrees) and a straight line, both with a pen.
  virtual void arc(ovColor c, float width, float x, float y, float w, float h, float start, float sweep) = 0;
  virtual void line(ovColor c, float width, float x1, float y1, float x2, float y2) = 0;
  // One line of text, centred vertically in the box, placed by align (0 near, 1 centre, 2 far)
  // and cut with "…" when too wide.
  virtual void text(std::string_view s, bool bold, ovColor c, int align, float x, float y, float w, float h,
                    float size) = 0;
  virtual float measure(std::string_view s, bool bold, float size) = 0;
  virtual void image(const void* picture, float x, float y, float w, float h) = 0;
};

// The corner radius a rounded rectangle is drawn with: at most half its height, then half its width.
float ovRoundRadius(float w, float h, float r);
// Where a sw x sh picture is drawn to cover a square of side n, centred and cropped (not letterboxed).
struct ovBox {
  float x = 0, y = 0, w = 0, h = 0;
};
ovBox ovCover(uint32_t sw, uint32_t sh, float n);

// One group of level bars: the only part of the picture that changes from frame to frame.
struct ovBars {
  int count = 0;
  ovColor colour = 0;
  double phase = 0;
  float x = 0, cy = 0, h = 0;
};
// Draws a group of bars as they stand at an animation frame.
void ovDrawBars(ovCanvas& c, const ovBars& b, int64_t frame, float k);
// The same bars drawn straight into premultiplied 0xAARRGGBB pixels (w x h, top-down rows) over
// what is there, each an anti-aliased capsule whose coverage comes from its distance to the
// pixel's centre. The paint of the whole picture and every animation frame draw the bars with
// this one routine, so a frame drawn on the kept picture equals a whole paint pixel for pixel.
void ovPaintBars(uint32_t* px, int32_t w, int32_t h, const ovBars& b, int64_t frame, float k);
// The pixels a group of bars can touch at any frame, whole pixels with a margin for smoothing.
struct ovPixelRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
ovPixelRect ovBarsArea(const ovBars& b, float k);

// One pass of ovRender.
struct ovDraw {
  ovCanvas* canvas = nullptr;
  float k = 1;               // pixels per layout unit
  bool measureOnly = false;  // nothing is drawn, text is still measured
  float width = 0, height = 0;
  int64_t frame = 0;         // animation frame: the phase of the level bars
  // The still layer: the bars are left out (and only noted in moving). Nothing drawn after a
  // group of bars overlaps it, so the bars drawn on the still layer give the whole picture.
  bool leaveOutBars = false;
  std::vector<ovBars>* moving = nullptr;  // when set, every group of bars is noted here
  void grow(float right, float bottom);
};

// Draws (or measures) the picture; the extent is left in d.
void ovRender(ovDraw& d, bool noteShowing, const ovAvatars& avatars, const ovState& st, std::string_view noteTitle,
              std::string_view noteText);

namespace ovPalette {
inline constexpr ovColor accent = 0xFFFF4D55, speaking = 0xFF2EE59D, panel = 0xEC0E1117, primary = 0xFFECEFF4,
                         secondary = 0xFFA0A8B8, idle = 0xFF969EAC, badgeText = 0xFFFFFFFF, outline = 0x16FFFFFF,
                         divider = 0x14FFFFFF, highlight = 0x0EFFFFFF, adminFill = 0xFF3E1B22,
                         silentMic = 0xFF6E7684, miniOutline = 0xAA000000;
}
inline constexpr float kMargin = 10;  // M: around the panels, in layout units

constexpr ovColor withA(ovColor c, uint32_t a) { return (c & 0xFFFFFF) | (a << 24); }
constexpr ovColor argb(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }
std::array<uint8_t, 3> hsl(int64_t h, double s, double l);
std::string initials(std::string_view name);
std::string itoa(int64_t n);

}  // namespace bh
