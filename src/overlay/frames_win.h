#pragma once
// The overlay's picture in a 32-bit top-down DIB with premultiplied alpha, kept from paint to
// paint: a repaint draws everything that stands still once, and each animation frame then puts
// back the pixels under each group of level bars and draws only the bars, in our own code
// straight into the pixels (a few dozen GDI+ calls a frame cost milliseconds under Wine).
#include <cstdint>
#include <vector>

#include "base/raii_win.h"
#include "base/win.h"
#include "overlay/canvas_win.h"
#include "overlay/render.h"
#include "overlay/shared.h"

namespace bh {

class ovFrames {
 public:
  ovFrames() = default;
  ovFrames(const ovFrames&) = delete;
  ovFrames& operator=(const ovFrames&) = delete;

  // Measures and draws the whole picture of these inputs at frame: drawn; nothing to show (no
  // extent); or failed, when no bitmap of the new size could be made, which leaves the picture
  // before it as it was.
  enum class result { drawn, nothing, failed };
  result repaint(const ovInputs& in, float k, int64_t frame);
  // The picture at another frame: only the bars change. False when no pixel would change.
  bool animate(int64_t frame);
  // Whether the picture has bars, which an animation would move.
  bool moves() const { return !moving_.empty(); }
  // The pixels an animation frame can change: every group of bars in one rectangle.
  ovPixelRect changed() const { return area_; }

  int32_t width() const { return w_; }
  int32_t height() const { return h_; }
  HDC dc() const { return s_.dc.get(); }
  const uint32_t* pixels() const { return static_cast<const uint32_t*>(s_.bits); }

 private:
  bool fit(int32_t w, int32_t h);

  int32_t w_ = 0, h_ = 0;
  float k_ = 1;
  int64_t drawn_ = -1;  // the frame the bars stand at
  // The surface and its view, released in the reverse order: GDI+'s view, the DIB put back out
  // of the DC, the DIB, the DC.
  struct surface {
    unique_hdc dc;
    unique_hgdiobj dib;
    unique_select selected;
    void* bits = nullptr;
    gpBitmap bitmap;  // GDI+'s view of the DIB's pixels
    gpGraphics graphics;
    // Releases in that order; a move into a surface releases the one it held first the same way.
    void clear() {
      graphics.reset();
      bitmap.reset();
      selected.reset();
      dib.reset();
      dc.reset();
      bits = nullptr;
    }
  };
  surface s_;
  std::vector<uint32_t> still_;  // the picture without its bars
  std::vector<ovBars> moving_;
  std::vector<ovPixelRect> groups_;  // where each group of bars can be, clipped to the picture
  ovPixelRect area_;                 // all of them
};

}  // namespace bh
