#include "overlay/canvas_win.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <shlwapi.h>

#include "base/raii_win.h"
#include "base/sysfn_win.h"
#include "overlay/overlay_testing.h"
#include "overlay/picture.h"

namespace bh {

using namespace Gdiplus;

// ovCanvas::text's align numbers (0 near, 1 centre, 2 far) go to GDI+ as they are.
static_assert(StringAlignmentNear == 0 && StringAlignmentCenter == 1 && StringAlignmentFar == 2);

// The caches below live until the process ends and are never destroyed: the overlay thread and
// picture tasks may still be using them while the process exits.
namespace {
std::mutex& procMu = *new std::mutex;  // the function cache lock: guards only the map

HMODULE gdiplusModule() {
  // Loaded once and kept for the life of the process, as GDI+ is never shut down.
  static HMODULE module = LoadLibraryW(L"gdiplus.dll");
  return module;
}

gpBrush brush(ovColor c) {
  gpBrush b;
  GP(GdipCreateSolidFill, ARGB(c), b.put());
  return b;
}

gpPen pen(ovColor c, float width) {
  gpPen p;
  GP(GdipCreatePen1, ARGB(c), width, UnitPixel, p.put());
  return p;
}

// UTF-16 for GDI+ in a buffer kept per thread, so drawing text allocates only while it grows.
// False for text holding a NUL, which is neither drawn nor measured.
thread_local std::u16string wideBuf;
const wchar_t* toWide(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return nullptr;
  toUtf16(s, wideBuf);
  return reinterpret_cast<const wchar_t*>(wideBuf.c_str());
}

std::atomic<long> avatarsLive = 0;
}  // namespace

void* gpResolve(const char* name) {
  static auto& procs = *new std::unordered_map<std::string, void*>;
  std::lock_guard lock(procMu);
  auto it = procs.find(name);
  if (it != procs.end()) return it->second;
  // As void*: each caller casts to the export's own typed signature.
  void* p = exportOf<void*>(gdiplusModule(), name);
  procs.emplace(name, p);
  return p;
}

bool gpStart() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    if (!gdiplusModule()) return;
    ULONG_PTR token = 0;
    GdiplusStartupInput input;  // version 1, no callback, background thread and codecs kept
    auto startup = reinterpret_cast<decltype(&GdiplusStartup)>(gpResolve("GdiplusStartup"));
    ready = startup && startup(&token, &input, nullptr) == Ok;
  });
  return ready;
}

gpPath gpCanvas::roundPath(float x, float y, float w, float h, float r) {
  gpPath path;
  GP(GdipCreatePath, FillModeAlternate, path.put());
  float d = 2 * ovRoundRadius(w, h, r);
  GP(GdipAddPathArc, path.get(), x, y, d, d, 180.0f, 90.0f);
  GP(GdipAddPathArc, path.get(), x + w - d, y, d, d, 270.0f, 90.0f);
  GP(GdipAddPathArc, path.get(), x + w - d, y + h - d, d, d, 0.0f, 90.0f);
  GP(GdipAddPathArc, path.get(), x, y + h - d, d, d, 90.0f, 90.0f);
  GP(GdipClosePathFigure, path.get());
  return path;
}

void gpCanvas::fillRound(ovColor c, float x, float y, float w, float h, float r) {
  gpPath path = roundPath(x, y, w, h, r);
  GP(GdipFillPath, g_, brush(c).get(), path.get());
}

void gpCanvas::strokeRound(ovColor c, float x, float y, float w, float h, float r, float width) {
  gpPath path = roundPath(x, y, w, h, r);
  GP(GdipDrawPath, g_, pen(c, width).get(), path.get());
}

void gpCanvas::fillCircle(ovColor c, float cx, float cy, float r) {
  GP(GdipFillEllipse, g_, brush(c).get(), cx - r, cy - r, 2 * r, 2 * r);
}

void gpCanvas::ring(ovColor c, float cx, float cy, float r, float width) {
  GP(GdipDrawEllipse, g_, pen(c, width).get(), cx - r, cy - r, 2 * r, 2 * r);
}

void gpCanvas::fillRect(ovColor c, float x, float y, float w, float h) {
  GP(GdipFillRectangle, g_, brush(c).get(), x, y, w, h);
}

void gpCanvas::arc(ovColor c, float width, float x, float y, float w, float h, float start, float sweep) {
  GP(GdipDrawArc, g_, pen(c, width).get(), x, y, w, h, start, sweep);
}

void gpCanvas::line(ovColor c, float width, float x1, float y1, float x2, float y2) {
  GP(GdipDrawLine, g_, pen(c, width).get(), x1, y1, x2, y2);
}

void gpCanvas::text(std::string_view s, bool bold, ovColor c, int align, float x, float y, float w, float h,
                    float size) {
  const wchar_t* wideText = s.empty() ? nullptr : toWide(s);
  if (!wideText) return;
  GpFont* font = gpFont(bold, size);
  if (!font) return;
  RectF box(x, y, w, h);
  GP(GdipDrawString, g_, wideText, -1, font, &box, gpFormat(align), brush(c).get());
}

float gpCanvas::measure(std::string_view s, bool bold, float size) {
  const wchar_t* wideText = s.empty() ? nullptr : toWide(s);
  if (!wideText) return 0;
  GpFont* font = gpFont(bold, size);
  if (!font) return 0;
  RectF layout(0, 0, 2000, 200), bounds;
  INT fitted = 0, lines = 0;
  if (GP(GdipMeasureString, g_, wideText, -1, font, &layout, gpFormat(0), &bounds, &fitted, &lines) != Ok)
    return 0;
  return bounds.Width;
}

void gpCanvas::image(const void* picture, float x, float y, float w, float h) {
  GP(GdipDrawImageRect, g_, static_cast<GpImage*>(const_cast<void*>(picture)), x, y, w, h);
}

namespace {
// The caches are used by the paints; the lock only matters when tests draw from other threads.
std::mutex& cacheMu = *new std::mutex;

gpFontFamily fontFamily(bool bold, bool& semibold) {
  static const wchar_t* const boldNames[] = {L"Segoe UI Semibold", L"Segoe UI", L"Arial"};
  static const wchar_t* const regularNames[] = {L"Segoe UI", L"Arial"};
  const wchar_t* const* names = bold ? boldNames : regularNames;
  std::size_t count = bold ? 3 : 2;
  for (std::size_t i = 0; i < count; ++i) {
    gpFontFamily family;
    if (GP(GdipCreateFontFamilyFromName, names[i], nullptr, family.put()) == Ok && family) {
      semibold = bold && i == 0;
      return family;
    }
  }
  return {};
}
}  // namespace

namespace {
// The key of the font cache: the family asked for is always "Segoe UI", whichever was used.
struct gpFontKey {
  float size;
  bool bold;
  auto operator<=>(const gpFontKey&) const = default;
};

// A cached font with the family it was made from, kept alongside it for as long as it is used.
struct gpFontEntry {
  gpFontFamily family;
  gpFontOwner font;
};
}  // namespace

GpFont* gpFont(bool bold, float size) {
  static auto& fonts = *new std::map<gpFontKey, gpFontEntry>;
  std::lock_guard lock(cacheMu);
  gpFontKey key{size, bold};
  if (auto it = fonts.find(key); it != fonts.end() && it->second.font) return it->second.font.get();
  bool semibold = false;
  gpFontFamily family = fontFamily(bold, semibold);
  if (!family) return nullptr;
  // The semibold family is drawn in its regular style; the others are made bold by style.
  INT style = bold && !semibold ? FontStyleBold : FontStyleRegular;
  gpFontOwner font;
  if (GP(GdipCreateFont, family.get(), size, style, UnitPixel, font.put()) != Ok) font.reset();
  gpFontEntry& entry = fonts[key];
  entry = gpFontEntry{std::move(family), std::move(font)};
  return entry.font.get();
}

GpStringFormat* gpFormat(int align) {
  static auto& formats = *new std::map<int, gpStringFormat>;
  std::lock_guard lock(cacheMu);
  if (auto it = formats.find(align); it != formats.end()) return it->second.get();
  gpStringFormat f;
  GP(GdipCreateStringFormat, INT(StringFormatFlagsNoWrap | StringFormatFlagsNoClip), LANGID(0), f.put());
  GP(GdipSetStringFormatAlign, f.get(), StringAlignment(align));
  GP(GdipSetStringFormatLineAlign, f.get(), StringAlignmentCenter);
  GP(GdipSetStringFormatTrimming, f.get(), StringTrimmingEllipsisCharacter);
  return (formats[align] = std::move(f)).get();
}

void gpSetup(GpGraphics* g) {
  GP(GdipSetSmoothingMode, g, SmoothingModeAntiAlias);
  GP(GdipSetPixelOffsetMode, g, PixelOffsetModeHalf);
  GP(GdipSetTextRenderingHint, g, TextRenderingHintAntiAlias);
  GP(GdipSetInterpolationMode, g, InterpolationModeHighQualityBicubic);
  GP(GdipSetCompositingQuality, g, CompositingQualityHighQuality);
}

ovPic gpAvatar(std::string_view bytes) {
  constexpr int n = 96;
  if (!gpStart() || bytes.empty()) return nullptr;
  // The size is read from the file's own header and checked before GDI+ sees the bytes: a small
  // file can claim a bitmap of gigabytes, which the decoder would try to allocate.
  auto claimed = ovImageHeader(bytes);
  if (!claimed || !ovPictureAllowed(*claimed)) return nullptr;
  auto stream = com_ptr<IStream>::attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size())));
  if (!stream) return nullptr;
  gpBitmap source;
  if (GP(GdipCreateBitmapFromStream, stream.get(), source.put()) != Ok || !source) return nullptr;
  // GDI+ does not apply the EXIF orientation (PropertyTagOrientation, 0x0112, is only reported:
  // learn.microsoft.com/windows/win32/gdiplus/-gdiplus-constant-property-item-descriptions): a
  // phone photo stands as its camera's sensor saw it until it is turned here, before the crop
  // takes its square.
  ovTurn turn = ovOrientationTurn(claimed->orientation);
  if (turn != ovTurn{} &&
      GP(GdipImageRotateFlip, source.get(), RotateFlipType(turn.quarters + (turn.mirror ? 4 : 0))) != Ok)
    return nullptr;
  UINT sw = 0, sh = 0;
  GP(GdipGetImageWidth, source.get(), &sw);
  GP(GdipGetImageHeight, source.get(), &sh);
  // The decoder's idea of the size is what it allocates for: it must agree with the bound too.
  if (!ovPictureSizeAllowed({sw, sh})) return nullptr;

  gpBitmap made;
  if (GP(GdipCreateBitmapFromScan0, n, n, 0, PixelFormat32bppPARGB, nullptr, made.put()) != Ok || !made) return nullptr;
  {
    gpGraphics g;
    GP(GdipGetImageGraphicsContext, made.get(), g.put());
    gpSetup(g.get());
    GP(GdipGraphicsClear, g.get(), ARGB(0));
    gpPath clip;
    GP(GdipCreatePath, FillModeAlternate, clip.put());
    GP(GdipAddPathEllipse, clip.get(), 0.0f, 0.0f, float(n), float(n));
    GP(GdipSetClipPath, g.get(), clip.get(), CombineModeReplace);
    ovBox box = ovCover(sw, sh, float(n));
    // GDI+ may decode only now, at the first draw: this draw is that decode, here on the picture
    // worker rather than in a paint, and a file that does not decode is dropped, not stored.
    if (GP(GdipDrawImageRect, g.get(), source.get(), box.x, box.y, box.w, box.h) != Ok) return nullptr;
    if (GP(GdipFlush, g.get(), FlushIntentionSync) != Ok) return nullptr;
  }
  // From here the picture owns the bitmap and counts it while it lives.
  ++avatarsLive;
  return ovPic(made.release(), [](const void* p) {
    gpDisposeImage(static_cast<GpImage*>(const_cast<void*>(p)));
    --avatarsLive;
  });
}

long gpAvatarsLive() { return avatarsLive; }

}  // namespace bh
