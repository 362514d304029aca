#pragma once
// The drawing canvas over the GDI+ flat interface of gdiplus.dll, which is loaded at run time:
// without it nothing is drawn and nothing fails.
#include <string_view>

#include "base/raii_win.h"
#include "base/win.h"

#include <gdiplus.h>

#include "overlay/render.h"
#include "overlay/shared.h"

namespace bh {

// Looks a GDI+ export up once (loading gdiplus.dll at the first use); null when it is not there.
void* gpResolve(const char* name);

// Calls the GDI+ function fn with its own typed signature; GenericError when it is not there.
template <typename F, typename... A>
Gdiplus::GpStatus gpInvoke(F f, A... args) {
  return f ? f(args...) : Gdiplus::GenericError;
}
#define GP(fn, ...)                                                                             \
  ::bh::gpInvoke(                                                                               \
      [] {                                                                                      \
        static const auto p = reinterpret_cast<decltype(&Gdiplus::DllExports::fn)>(::bh::gpResolve(#fn)); \
        return p;                                                                               \
      }(),                                                                                      \
      __VA_ARGS__)

// Owners of GDI+ objects, one kind each; they release through the loaded gdiplus.dll like every
// other call. A bitmap is an image to GDI+ and is disposed of as one.
inline void gpDeleteBrush(Gdiplus::GpBrush* b) { GP(GdipDeleteBrush, b); }
inline void gpDeletePen(Gdiplus::GpPen* p) { GP(GdipDeletePen, p); }
inline void gpDeletePath(Gdiplus::GpPath* p) { GP(GdipDeletePath, p); }
inline void gpDeleteGraphics(Gdiplus::GpGraphics* g) { GP(GdipDeleteGraphics, g); }
inline void gpDisposeImage(Gdiplus::GpImage* i) { GP(GdipDisposeImage, i); }
inline void gpDeleteFont(Gdiplus::GpFont* f) { GP(GdipDeleteFont, f); }
inline void gpDeleteFontFamily(Gdiplus::GpFontFamily* f) { GP(GdipDeleteFontFamily, f); }
inline void gpDeleteStringFormat(Gdiplus::GpStringFormat* f) { GP(GdipDeleteStringFormat, f); }

using gpBrush = unique_any<Gdiplus::GpSolidFill*, gpDeleteBrush>;
using gpPen = unique_any<Gdiplus::GpPen*, gpDeletePen>;
using gpPath = unique_any<Gdiplus::GpPath*, gpDeletePath>;
using gpGraphics = unique_any<Gdiplus::GpGraphics*, gpDeleteGraphics>;
using gpImage = unique_any<Gdiplus::GpImage*, gpDisposeImage>;
using gpBitmap = unique_any<Gdiplus::GpBitmap*, gpDisposeImage>;
using gpFontOwner = unique_any<Gdiplus::GpFont*, gpDeleteFont>;  // gpFont names the cache below
using gpFontFamily = unique_any<Gdiplus::GpFontFamily*, gpDeleteFontFamily>;
using gpStringFormat = unique_any<Gdiplus::GpStringFormat*, gpDeleteStringFormat>;

// Starts GDI+ once; true when it is usable. Concurrent callers wait for the first.
bool gpStart();

// One drawing surface (a GDI+ graphics, not owned).
class gpCanvas final : public ovCanvas {
 public:
  explicit gpCanvas(Gdiplus::GpGraphics* g) : g_(g) {}
  Gdiplus::GpGraphics* graphics() const { return g_; }

  void fillRound(ovColor c, float x, float y, float w, float h, float r) override;
  void strokeRound(ovColor c, float x, float y, float w, float h, float r, float width) override;
  void fillCircle(ovColor c, float cx, float cy, float r) override;
  void ring(ovColor c, float cx, float cy, float r, float width) override;
  void fillRect(ovColor c, float x, float y, float w, float h) override;
  void arc(ovColor c, float width, float x, float y, float w, float h, float start, float sweep) override;
  void line(ovColor c, float width, float x1, float y1, float x2, float y2) override;
  void text(std::string_view s, bool bold, ovColor c, int align, float x, float y, float w, float h,
            float size) override;
  float measure(std::string_view s, bool bold, float size) override;
  void image(const void* picture, float x, float y, float w, float h) override;

  // A closed rounded-rectangle path.
  gpPath roundPath(float x, float y, float w, float h, float r);

 private:
  Gdiplus::GpGraphics* g_;
};

// Cached fonts ("Segoe UI", falling back to "Arial"; bold prefers "Segoe UI Semibold") and
// single-line string formats, owned by caches that live until the process ends (the pointers
// handed out stay valid). Null when no family exists.
Gdiplus::GpFont* gpFont(bool bold, float size);
Gdiplus::GpStringFormat* gpFormat(int align);
// The quality settings every surface gets.
void gpSetup(Gdiplus::GpGraphics* g);
// A circular 96 x 96 picture made from image file bytes, cropped to cover the circle; null when
// GDI+ is missing or the bytes are not an image. Released (GdipDisposeImage) with its last owner.
ovPic gpAvatar(std::string_view bytes);

}  // namespace bh
