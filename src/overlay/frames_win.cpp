#include "overlay/frames_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
}  // namespace

ovFrames::~ovFrames() { release(); }

void ovFrames::release() {
  graphics_.reset();
  bitmap_.reset();
  if (dc_ && previous_) SelectObject(dc_.get(), previous_);
  previous_ = nullptr;
  dib_.reset();
  dc_.reset();
  bits_ = nullptr;
  w_ = h_ = 0;
}

// One DIB, its DC and GDI+'s view of it, kept while the picture keeps its size.
bool ovFrames::fit(int32_t w, int32_t h) {
  if (w == w_ && h == h_ && bits_) return true;
  release();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  dc_.reset(CreateCompatibleDC(screen));
  ReleaseDC(nullptr, screen);
  void* bits = nullptr;
  dib_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib_ || !bits) {
    release();
    return false;
  }
  previous_ = SelectObject(dc_.get(), dib_.get());
  bits_ = bits;
  w_ = w;
  h_ = h;
  GP(GdipCreateBitmapFromScan0, w, h, 4 * w, PixelFormat32bppPARGB, static_cast<BYTE*>(bits), bitmap_.put());
  GP(GdipGetImageGraphicsContext, bitmap_.get(), graphics_.put());
  gpSetup(graphics_.get());
  return true;
}

bool ovFrames::repaint(const ovInputs& in, float k, int64_t frame) {
  ovExtent e = measure(in, k, frame);
  moving_.clear();
  if (e.w == 0 || !fit(e.w, e.h)) return false;
  k_ = k;
  // Fully transparent to start with. Zeroing the pixels directly does what clearing the GDI+
  // surface would, at a fraction of its cost.
  std::size_t n = std::size_t(w_) * std::size_t(h_);
  std::memset(bits_, 0, n * 4);
  gpCanvas canvas(graphics_.get());
  ovDraw d{&canvas, k, false, 0, 0, frame};
  d.leaveOutBars = true;
  d.moving = &moving_;
  ovRender(d, in.noteShowing, *in.avatars, *in.state, in.noteTitle, in.noteText);
  GP(GdipFlush, graphics_.get(), FlushIntentionSync);
  if (!moving_.empty()) {
    const uint32_t* px = pixels();
    still_.assign(px, px + n);
    area_ = {w_, h_, 0, 0};
    for (const ovBars& b : moving_) {
      ovPixelRect r = ovBarsArea(b, k);
      area_ = {std::min(area_.x0, r.x0), std::min(area_.y0, r.y0), std::max(area_.x1, r.x1), std::max(area_.y1, r.y1)};
    }
    area_ = {std::max(area_.x0, 0), std::max(area_.y0, 0), std::min(area_.x1, w_), std::min(area_.y1, h_)};
    for (const ovBars& b : moving_) ovDrawBars(canvas, b, frame, k);
    GP(GdipFlush, graphics_.get(), FlushIntentionSync);
  } else {
    still_.clear();
  }
  drawn_ = frame;
  return true;
}

bool ovFrames::animate(int64_t frame) {
  if (moving_.empty() || !bits_ || frame == drawn_) return false;
  // Only the rows and columns the bars can reach go back to the still picture.
  auto* px = static_cast<uint32_t*>(bits_);
  std::size_t from = std::size_t(area_.x0), count = std::size_t(area_.x1 - area_.x0);
  for (int32_t y = area_.y0; y < area_.y1; ++y)
    std::memcpy(px + std::size_t(y) * w_ + from, still_.data() + std::size_t(y) * w_ + from, count * 4);
  gpCanvas canvas(graphics_.get());
  for (const ovBars& b : moving_) ovDrawBars(canvas, b, frame, k_);
  GP(GdipFlush, graphics_.get(), FlushIntentionSync);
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
  gpCanvas canvas(surface.graphics.get());
  ovDraw d{&canvas, k, false, 0, 0, frame};
  ovRender(d, in.noteShowing, *in.avatars, *in.state, in.noteTitle, in.noteText);
  GP(GdipFlush, surface.graphics.get(), FlushIntentionSync);
  return px;
}

}  // namespace bh
