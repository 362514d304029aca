#pragma once
// The overlay's picture in a 32-bit top-down DIB with premultiplied alpha, kept from paint to
// paint: a repaint draws everything that stands still once, and each animation frame then puts
// back the pixels under the level bars and draws only the bars.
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
  ~ovFrames();

  // Measures and draws the whole picture of these inputs at frame. False when there is nothing
  // to show (no extent) or no bitmap could be made; the frame is then not to be shown.
  bool repaint(const ovInputs& in, float k, int64_t frame);
  // The picture at another frame: only the bars change. False when no pixel would change.
  bool animate(int64_t frame);
  // Whether the picture has bars, which an animation would move.
  bool moves() const { return !moving_.empty(); }
  // The pixels an animation frame can change.
  ovPixelRect changed() const { return area_; }

  int32_t width() const { return w_; }
  int32_t height() const { return h_; }
  HDC dc() const { return dc_.get(); }
  const uint32_t* pixels() const { return static_cast<const uint32_t*>(bits_); }

 private:
  bool fit(int32_t w, int32_t h);
  void release();

  int32_t w_ = 0, h_ = 0;
  float k_ = 1;
  int64_t drawn_ = -1;  // the frame the bars stand at
  unique_hdc dc_;
  unique_hgdiobj dib_;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
  gpBitmap bitmap_;    // GDI+'s view of the DIB's pixels
  gpGraphics graphics_;
  std::vector<uint32_t> still_;  // the picture without its bars
  std::vector<ovBars> moving_;
  ovPixelRect area_;  // where the bars can be, clipped to the picture
};

// The whole picture drawn in one pass from nothing, as a paint did before frames were kept: what
// every frame of ovFrames must equal, pixel for pixel. Empty when there is nothing to show.
std::vector<uint32_t> ovWholePicture(const ovInputs& in, float k, int64_t frame, int32_t& w, int32_t& h);

}  // namespace bh
