#include "overlay/window_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "base/identity.h"
#include "base/raii_win.h"
#include "base/sysfn_win.h"
#include "overlay/canvas_win.h"
#include "overlay/fullscreen_win.h"
#include "overlay/overlay.h"
#include "overlay/place.h"
#include "overlay/render.h"

namespace bh {

// The system reads the bitmap header by its documented size.
static_assert(sizeof(BITMAPINFOHEADER) == 40);

namespace {
// Records of the thread that paints (only it touches them).
int64_t frame = 0;
bool animating = false;

void CALLBACK noteTimerDue(PTP_CALLBACK_INSTANCE, void*, PTP_TIMER) { ovKick(); }

// The note's second repaint, 6.2 s after the note: one pool timer, re-armed by every note.
void kickAfterNote() {
  static PTP_TIMER timer = CreateThreadpoolTimer(noteTimerDue, nullptr, nullptr);
  if (!timer) return;
  ULARGE_INTEGER due;
  due.QuadPart = ULONGLONG(-62000000LL);  // relative, in 100 ns units
  FILETIME ft{due.LowPart, due.HighPart};
  SetThreadpoolTimer(timer, &ft, 0, 0);
}

// A 4 x 4 surface to measure text on, made at the first paint and kept (never destroyed) for the
// life of the process, like the font caches.
struct measuringSurface {
  gpBitmap bitmap;
  gpGraphics graphics;
};

Gdiplus::GpGraphics* measuringCanvas() {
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

void setAnimation(HWND window, bool want) {
  if (want == animating) return;
  animating = want;
  if (want) SetTimer(window, kOvAnimTimer, 90, nullptr);
  else KillTimer(window, kOvAnimTimer);
}

bool wantsAnimation(const ovState& st) {
  return !st.St.empty() && std::any_of(st.P.begin(), st.P.end(), [](const ovP& p) { return p.S; });
}

struct screenDC {
  HDC dc = GetDC(nullptr);
  ~screenDC() { ReleaseDC(nullptr, dc); }
};

// Draws the picture into a top-down 32-bit DIB of its final size (GDI+ writes the DIB's
// premultiplied pixels directly) and hands it to the window at its place on the primary monitor.
void present(HWND window, const ovInputs& in, int32_t w, int32_t h, float k) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  screenDC screen;
  unique_hdc memory(CreateCompatibleDC(screen.dc));
  void* bits = nullptr;
  unique_hgdiobj dib(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) return;
  HGDIOBJ previous = SelectObject(memory.get(), dib.get());
  scope_exit restore([&] { SelectObject(memory.get(), previous); });

  // Fully transparent to start with. Zeroing the pixels directly does what clearing the GDI+
  // surface would, at a fraction of its cost (Wine's GdipGraphicsClear takes milliseconds here).
  std::memset(bits, 0, std::size_t(w) * std::size_t(h) * 4);
  {
    // The GDI+ view of the DIB goes before the window is given the pixels.
    gpBitmap bitmap;
    GP(GdipCreateBitmapFromScan0, w, h, 4 * w, PixelFormat32bppPARGB, static_cast<BYTE*>(bits), bitmap.put());
    gpGraphics g;
    GP(GdipGetImageGraphicsContext, bitmap.get(), g.put());
    gpSetup(g.get());
    gpCanvas canvas(g.get());
    ovDraw draw{&canvas, k, false, 0, 0, frame};
    ovRender(draw, in.noteShowing, *in.avatars, *in.state, in.noteTitle, in.noteText);
    GP(GdipFlush, g.get(), Gdiplus::FlushIntentionSync);
  }

  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  const RECT& m = mi.rcMonitor;
  ovPoint at = ovPlace(in.state->Pos, ovRect{m.left, m.top, m.right, m.bottom}, w, h, k);

  bool visible = IsWindowVisible(window);
  if (!visible) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  POINT dst{at.x, at.y}, src{0, 0};
  SIZE size{w, h};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(window, screen.dc, &dst, &size, memory.get(), &src, 0, &blend, ULW_ALPHA);
  if (!visible) ShowWindow(window, SW_SHOWNOACTIVATE);
}

LRESULT CALLBACK overlayProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // every click goes to the window below
    case WM_TIMER:
      if (wp == kOvAnimTimer) {
        ++frame;
        ovPaint(window);
      } else if (wp == kOvCheckTimer && (IsWindowVisible(window) || ovIsBlocked())) {
        // Re-tested only while it matters: shown, or hidden by a full-screen program.
        if (ovBlockedNow() != ovIsBlocked()) ovPaint(window);
      }
      return 0;
    case kOvRepaint: {
      // One paint shows the latest records, so repaints queued behind this one are dropped: a
      // burst of picture messages costs one paint, not one each.
      MSG queued;
      while (PeekMessageW(&queued, window, kOvRepaint, kOvRepaint, PM_REMOVE)) {
      }
      ovPaint(window);
      return 0;
    }
    default:
      return DefWindowProcW(window, msg, wp, lp);
  }
}

void overlayLoop(std::promise<void> ready) {
  gpStart();
  HWND window = ovCreateWindow();
  ovStore().setWindow(reinterpret_cast<uintptr_t>(window));
  if (window) SetTimer(window, kOvCheckTimer, 1000, nullptr);
  ready.set_value();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
}  // namespace

ovShared& ovStore() {
  // Never destroyed: the overlay thread and picture tasks run until the process is gone.
  static ovShared& store = *new ovShared({ovStart, ovKick, kickAfterNote, ovClock::now});
  return store;
}

void ovStart() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::promise<void> ready;
    std::future<void> made = ready.get_future();
    // A thread of its own for good: the window, its timers and its message loop stay on it.
    std::thread(overlayLoop, std::move(ready)).detach();
    made.wait();
  });
}

void ovKick() {
  if (uintptr_t w = ovStore().window()) PostMessageW(reinterpret_cast<HWND>(w), kOvRepaint, 0, 0);
}

float ovK() {
  auto dpiForSystem = systemFns().getDpiForSystem;
  return ovScale(dpiForSystem ? dpiForSystem() : 96);
}

HWND ovCreateWindow() {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = overlayProc;
  wc.hInstance = inst;
  wc.lpszClassName = kOverlayClass;
  RegisterClassExW(&wc);  // a second registration fails harmlessly
  return CreateWindowExW(kOvExStyle, kOverlayClass, L"Brenthollow overlay", WS_POPUP, 0, 0, 10, 10, nullptr,
                         nullptr, inst, nullptr);
}

void ovPaint(HWND window) {
  ovInputs in = ovStore().copy();
  if (!gpStart()) return;
  if (ovBlockedNow()) {
    ovSetBlocked(true);
    ShowWindow(window, SW_HIDE);
    setAnimation(window, false);
    return;
  }
  ovSetBlocked(false);

  float k = ovK();
  gpCanvas measure(measuringCanvas());
  ovDraw extent{&measure, k, true, 0, 0, frame};
  ovRender(extent, in.noteShowing, *in.avatars, *in.state, in.noteTitle, in.noteText);
  setAnimation(window, wantsAnimation(*in.state));
  if (!(extent.width > 0 && extent.height > 0)) {
    ShowWindow(window, SW_HIDE);
    return;
  }
  present(window, in, int32_t(std::ceil(extent.width)), int32_t(std::ceil(extent.height)), k);
}

// The entry points of the page routing and start-up.

void overlaySet(const std::string& payload) { ovStore().setLines(payload); }
void overlaySet2(const std::string& payload) { ovStore().setJson(payload); }
void overlayNote(const std::string& payload) { ovStore().note(payload); }
void overlayHide() { ovStore().hide(); }
bool overlayFullscreenHidden() { return ovIsBlocked(); }

namespace {
ovPictureQueue& pictureQueue() {
  static ovPictureQueue& queue = *new ovPictureQueue;
  return queue;
}

// The one picture worker: decodes the waiting messages one after another, then ends.
void CALLBACK pictureWorker(PTP_CALLBACK_INSTANCE, void*) {
  while (auto payload = pictureQueue().take()) ovStore().avatar(*payload, gpAvatar);
}
}  // namespace

void overlayAvatar(const std::string& payload) {
  // Decoding runs on the picture worker, never on the page's thread. A message too long to hold
  // an acceptable picture is not even queued.
  std::string_view id = ovPictureId(payload);
  if (id.empty() || payload.size() > kMaxPictureMessage) return;
  if (pictureQueue().push(std::string(id), payload) && !TrySubmitThreadpoolCallback(pictureWorker, nullptr, nullptr))
    pictureQueue().noWorker();  // the next message tries again
}

std::size_t ovPicturesWaiting() { return pictureQueue().waiting(); }

}  // namespace bh
