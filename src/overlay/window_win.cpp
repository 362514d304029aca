#include "overlay/window_win.h"

#include <algorithm>
#include <atomic>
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
#include "overlay/frames_win.h"
#include "overlay/fullscreen_win.h"
#include "overlay/overlay.h"
#include "overlay/overlay_testing.h"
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

void setAnimation(HWND window, bool want) {
  if (want == animating) return;
  animating = want;
  if (want) SetTimer(window, kOvAnimTimer, 90, nullptr);
  else KillTimer(window, kOvAnimTimer);
}

// The full-screen check timer runs only while its answer matters: the overlay shows, or a
// full-screen program hides it. An overlay with nothing to show wakes up for nothing.
bool checking = false;
void setCheck(HWND window, bool want) {
  if (want == checking) return;
  checking = want;
  if (want) SetTimer(window, kOvCheckTimer, 1000, nullptr);
  else KillTimer(window, kOvCheckTimer);
}

// The thread's frames and where the window shows them.
ovFrames& frames() {
  static ovFrames& f = *new ovFrames;
  return f;
}
POINT shownAt{};
std::atomic<long> wholePaints = 0;
// The monitor the full-screen check last saw a window cover: the game's, which the overlay
// follows.
std::optional<ovRect> gameMonitor;
// What the frame on the screen was drawn from, at which scale; valid only while it is shown.
ovDrawn drawn;
float drawnK = 0;
bool drawnShown = false;
bool absent = false;  // nobody sees the screen (locked, screen saver): nothing animates

// Where the overlay goes now, and its scale there.
struct ovWhere {
  ovRect monitor;
  float k = 1;
};
ovWhere where() {
  ovScreenFacts& facts = ovFacts();
  auto m = ovChooseMonitor(facts.monitors(), gameMonitor);
  ovRect rect = m ? m->rect : ovRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  unsigned monitorDpi = m ? m->dpi : 0, systemDpi = monitorDpi ? 0 : facts.systemDpi();
  unsigned screenDpi = monitorDpi || systemDpi ? 0 : facts.screenDpi();
  return {rect, ovScale(ovLayoutDpi(monitorDpi, systemDpi, screenDpi))};
}

bool nobodyThere() {
  auto state = ovFacts().notificationState();
  return state && *state == kQunsNotPresent;
}

// Hands the current frame to the window, at its place on its monitor.
// No destination DC: the window keeps the screen's palette, which is all a DC for the screen
// would give (UpdateLayeredWindow, hdcDst on Microsoft Learn), and getting one costs a round trip
// each frame under Wine.
void present(HWND window, const POINT* at) {
  bool visible = IsWindowVisible(window);
  if (!visible) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  POINT src{0, 0};
  SIZE size{frames().width(), frames().height()};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(window, nullptr, const_cast<POINT*>(at), &size, frames().dc(), &src, 0, &blend, ULW_ALPHA);
  if (!visible) ShowWindow(window, SW_SHOWNOACTIVATE);
}

// One animation frame: only the bars are drawn again, on the kept still layer, and only their
// area is handed over as changed.
void animate(HWND window) {
  if (ovIsBlocked() || !IsWindowVisible(window)) return;
  if (!frames().animate(frame)) return;
  POINT src{0, 0};
  SIZE size{frames().width(), frames().height()};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ovPixelRect a = frames().changed();
  RECT dirty{a.x0, a.y0, a.x1, a.y1};
  UPDATELAYEREDWINDOWINFO info{sizeof info, nullptr, &shownAt, &size, frames().dc(), &src, 0, &blend, ULW_ALPHA, &dirty};
  UpdateLayeredWindowIndirect(window, &info);
}

// A change of foreground window or of the display: a game may have taken the screen, or made
// itself topmost above the overlay.
void recheck(HWND window) {
  if (!IsWindowVisible(window) && !ovIsBlocked()) return;
  auto game = gameMonitor;
  // A change of verdict, or a game seen on another monitor: the overlay follows it there.
  if (ovBlockedNow(&gameMonitor) != ovIsBlocked() || gameMonitor != game) {
    ovPaint(window);
    return;
  }
  if (IsWindowVisible(window)) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Whether the foreground window stands above the overlay: a game that made itself topmost after
// it came to the front. Other topmost windows are left where they are, so that the overlay does
// not take turns with them.
bool covered(HWND window) {
  HWND fg = GetForegroundWindow();
  if (!fg) return false;
  for (HWND w = GetWindow(window, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
    if (w == fg) return true;
  return false;
}

HWND overlayWindow = nullptr;  // the thread's window, for the event hook
void CALLBACK foregroundChanged(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
  if (overlayWindow) recheck(overlayWindow);
}

LRESULT CALLBACK overlayProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // every click goes to the window below
    case WM_TIMER:
      if (wp == kOvAnimTimer) {
        ++frame;
        animate(window);
      } else if (wp == kOvCheckTimer && (IsWindowVisible(window) || ovIsBlocked())) {
        // Re-tested only while it matters: shown, or hidden by a full-screen program.
        auto game = gameMonitor;
        if (ovBlockedNow(&gameMonitor) != ovIsBlocked() || gameMonitor != game || nobodyThere() != absent)
          ovPaint(window);
        else if (IsWindowVisible(window) && covered(window)) recheck(window);
      }
      return 0;
    case WM_DISPLAYCHANGE:
      // A new resolution, a monitor docked or gone, a new primary: drawn and placed again.
      drawnShown = false;
      ovPaint(window);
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
  overlayWindow = window;
  ovStore().setWindow(reinterpret_cast<uintptr_t>(window));
  // Told of every change of foreground window, on this thread through its message loop.
  if (window)
    SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, foregroundChanged, 0, 0,
                    WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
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

float ovK() { return where().k; }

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
  if (ovBlockedNow(&gameMonitor)) {
    ovSetBlocked(true);
    ShowWindow(window, SW_HIDE);
    drawnShown = false;
    setAnimation(window, false);
    setCheck(window, true);
    return;
  }
  ovSetBlocked(false);

  ovWhere w = where();
  // The same state, note and pictures at the same scale draw the same picture: not drawn again.
  bool same = drawnShown && w.k == drawnK && ovSameDrawing(drawn, in) && IsWindowVisible(window);
  if (!same) {
    auto result = frames().repaint(in, w.k, frame);
    // A picture that could not be made changes nothing on the screen: the last one stays.
    if (result == ovFrames::result::failed) return;
    ++wholePaints;
    drawnShown = result == ovFrames::result::drawn;
    drawn = drawnShown ? ovDrawnOf(in) : ovDrawn{};
    drawnK = w.k;
    if (!drawnShown) {
      setAnimation(window, false);
      setCheck(window, false);
      ShowWindow(window, SW_HIDE);
      return;
    }
  }
  absent = nobodyThere();
  // Bars that do not move (no style), no bars at all, or nobody to see them: no frame is drawn.
  setAnimation(window, !in.state->St.empty() && frames().moves() && !absent);
  setCheck(window, true);
  ovPoint at = ovPlace(in.state->Pos, w.monitor, frames().width(), frames().height(), w.k);
  if (same && at.x == shownAt.x && at.y == shownAt.y) return;
  shownAt = POINT{at.x, at.y};
  present(window, &shownAt);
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

long ovWholePaints() { return wholePaints; }

}  // namespace bh
