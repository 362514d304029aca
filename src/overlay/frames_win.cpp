#include "overlay/frames_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "overlay/overlay_testing.h"

namespace bh {

using namespace Gdiplus;

namespace {
// A 4 x 4 surface to measure text on, made at the first paint and kept (never destroyed) for the
// life of the process, like the font caches.
struct measuringSurface {
  gpBitmap bitmap;
  gpGraphics graphics;
};

GpGraphics* measuringCanvas() {
  static measuringSurface& measuring = *new measuringSurface;
  if (!measuring.graphics) {
    if (!measuring.bitmap)
      GP(GdipCreateBitmapFromScan0, 4, 4, 0, PixelFormat32bppPARGB, nullptr, measuring.bitmap.put());
    if (measuring.bitmap) {
      GP(GdipGetImageGraphicsContext, measuring.bitmap.get(), measuring.graphics.put());
      if (measuring.graphics) gpSetup(measuring.graphics.get());
    }
  }
  return measuring.graphics.get();
}

// The extent of the picture, and its bars, from the measuring pass.
struct ovExtent {
  int32_t w = 0, h = 0;
  std::vector<ovBars> bars;
};
ovExtent measure(const ovInputs& in, float k, int64_t frame) {
  ovExtent e;
  gpCanvas canvas(measuringCanvas());
  ovDraw d{&canvas, k, true, 0, 0, frame};
  d.moving = &e.bars;
  ovRender(d, in.noteShowing, *in.avatars, *in.state, in.noteTitle, in.noteText);
  if (d.width > 0 && d.height > 0) {
    e.w = int32_t(std::ceil(d.width));
    e.h = int32_t(std::ceil(d.height));
  }
  return e;
}

// A GDI+ surface over 32-bit premultiplied pixels that the caller owns.
struct pixelSurface {
  gpBitmap bitmap;
  gpGraphics graphics;
  pixelSurface(void* bits, int32_t w, int32_t h) {
    GP(GdipCreateBitmapFromScan0, w, h, 4 * w, PixelFormat32bppPARGB, static_cast<BYTE*>(bits), bitmap.put());
    GP(GdipGetImageGraphicsContext, bitmap.get(), graphics.put());
    gpSetup(graphics.get());
  }
};

// Everything that stands still, drawn by GDI+ on cleared pixels; the groups of bars, which go on
// last (nothing drawn after them overlaps them), are left in moving for ovPaintBars.
void paintStill(const ovInputs& in, float k, int64_t frame, Gdiplus::GpGraphics* g, uint32_t* px, int32_t w,
                int32_t h, std::vector<ovBars>& moving) {
  // Zeroing the pixels does what clearing the GDI+ surface would, at a fraction of its cost.
  std::memset(px, 0, std::size_t(w) * std::size_t(h) * 4);
  gpCanvas canvas(g);
  ovDraw d{&canvas, k, false, 0, 0, frame};
  d.leaveOutBars = true;
  d.moving = &moving;
  ovRender(d, in.noteShowing, *in.avatars, *in.state, in.noteTitle, in.noteText);
  GP(GdipFlush, g, FlushIntentionSync);
}
}  // namespace

// One DIB, its DC and GDI+'s view of it, kept while the picture keeps its size. A DIB that cannot
// be made leaves the one before it in place.
bool ovFrames::fit(int32_t w, int32_t h) {
  if (w == w_ && h == h_ && s_.bits) return true;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  surface made;
  // A memory DC compatible with the screen: CreateCompatibleDC of no DC makes just that.
  made.dc.reset(CreateCompatibleDC(nullptr));
  if (!made.dc) return false;
  made.dib.reset(CreateDIBSection(made.dc.get(), &info, DIB_RGB_COLORS, &made.bits, nullptr, 0));
  if (!made.dib || !made.bits) return false;
  made.selected = unique_select(made.dc.get(), made.dib.get());
  if (!made.selected) return false;
  GP(GdipCreateBitmapFromScan0, w, h, 4 * w, PixelFormat32bppPARGB, static_cast<BYTE*>(made.bits), made.bitmap.put());
  GP(GdipGetImageGraphicsContext, made.bitmap.get(), made.graphics.put());
  if (!made.graphics) return false;
  gpSetup(made.graphics.get());
  s_.clear();
  s_ = std::move(made);
  w_ = w;
  h_ = h;
  return true;
}

ovFrames::result ovFrames::repaint(const ovInputs& in, float k, int64_t frame) {
  ovExtent e = measure(in, k, frame);
  if (e.w == 0) {
    moving_.clear();
    return result::nothing;
  }
  if (!fit(e.w, e.h)) return result::failed;
  k_ = k;
  auto* px = static_cast<uint32_t*>(s_.bits);
  moving_.clear();
  paintStill(in, k, frame, s_.graphics.get(), px, w_, h_, moving_);
  still_.clear();
  groups_.clear();
  if (!moving_.empty()) {
    still_.assign(px, px + std::size_t(w_) * std::size_t(h_));
    area_ = {w_, h_, 0, 0};
    for (const ovBars& b : moving_) {
      ovPixelRect r = ovBarsArea(b, k);
      r = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, w_), std::min(r.y1, h_)};
      if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
      groups_.push_back(r);
      area_ = {std::min(area_.x0, r.x0), std::min(area_.y0, r.y0), std::max(area_.x1, r.x1), std::max(area_.y1, r.y1)};
    }
    for (const ovBars& b : moving_) ovPaintBars(px, w_, h_, b, frame, k);
  }
  drawn_ = frame;
  return result::drawn;
}

bool ovFrames::animate(int64_t frame) {
  if (moving_.empty() || groups_.empty() || !s_.bits || frame == drawn_) return false;
  // Only each group's own pixels go back to the still picture, not the rectangle around them all.
  auto* px = static_cast<uint32_t*>(s_.bits);
  for (const ovPixelRect& r : groups_) {
    std::size_t from = std::size_t(r.x0), count = std::size_t(r.x1 - r.x0);
    for (int32_t y = r.y0; y < r.y1; ++y) {
      std::size_t at = std::size_t(y) * std::size_t(w_) + from;
      std::memcpy(px + at, still_.data() + at, count * 4);
    }
  }
  for (const ovBars& b : moving_) ovPaintBars(px, w_, h_, b, frame, k_);
  drawn_ = frame;
  return true;
}

std::vector<uint32_t> ovWholePicture(const ovInputs& in, float k, int64_t frame, int32_t& w, int32_t& h) {
  ovExtent e = measure(in, k, frame);
  w = e.w;
  h = e.h;
  std::vector<uint32_t> px(std::size_t(w) * std::size_t(h), 0);
  if (px.empty()) return px;
  pixelSurface surface(px.data(), w, h);
  std::vector<ovBars> moving;
  paintStill(in, k, frame, surface.graphics.get(), px.data(), w, h, moving);
  for (const ovBars& b : moving) ovPaintBars(px.data(), w, h, b, frame, k);
  return px;
}

}  // namespace bh
