// The frameless window: its procedure, the margin around the web view, and moving, sizing and
// raising the window.
#include "base/win.h"

#include <shellapi.h>
#include <windowsx.h>

#include <utility>

#include "base/window_win.h"
#include "host/com_win.h"
#include "host/dpi_win.h"
#include "host/host_win.h"
#include "host/routing.h"
#include "host/session.h"
#include "host/tray.h"

namespace bh {

namespace {

static_assert(kEndSessionCloseApp == ENDSESSION_CLOSEAPP);

// The portable hit-test answers are the system's own numbers.
static_assert(hitClient == HTCLIENT && hitLeft == HTLEFT && hitRight == HTRIGHT && hitTop == HTTOP &&
              hitTopLeft == HTTOPLEFT && hitTopRight == HTTOPRIGHT && hitBottom == HTBOTTOM &&
              hitBottomLeft == HTBOTTOMLEFT && hitBottomRight == HTBOTTOMRIGHT);

LRESULT hitTestAt(HWND hwnd, LPARAM lParam) {
  appWin* w = currentWin();
  if (!w) return HTCLIENT;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (!zoomed(hwnd) && !w->fixed) {
    RECT r;
    GetWindowRect(hwnd, &r);
    if (Hit h = hitTest({r.left, r.top, r.right, r.bottom}, pt.x, pt.y, scale(hwnd, kResizeZone)); h != hitClient)
      return h;
  }
  if (w->captionStrip()) {
    ScreenToClient(hwnd, &pt);
    Rect view = w->bounds();
    if (stripBackButton(view, scale(hwnd, kCaptionStrip)).contains(pt.x, pt.y)) return HTCLIENT;
    if (pt.y >= 0 && pt.y < view.top) return HTCAPTION;
  }
  return HTCLIENT;
}

// The strip above a document that is not one of ours: a button back to the launcher and the
// host the document comes from, since a foreign page shows no address anywhere else.
void paintStrip(appWin& w, HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (w.captionStrip()) {
    int strip = scale(hwnd, kCaptionStrip);
    Rect view = w.bounds();
    Rect button = stripBackButton(view, strip);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xE6, 0xE8, 0xEE));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT b{button.left, button.top, button.right, button.bottom};
    DrawTextW(dc, L"\x2190", -1, &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT t{button.right + strip / 4, button.top, view.right, button.bottom};
    std::wstring host = wide(w.stripHost);
    DrawTextW(dc, host.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  EndPaint(hwnd, &ps);
}

// A click on the strip's back button: the launcher again, which ends whatever the page was.
bool stripClick(appWin& w, HWND hwnd, LPARAM lParam) {
  if (!w.captionStrip()) return false;
  Rect button = stripBackButton(w.bounds(), scale(hwnd, kCaptionStrip));
  if (!button.contains(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return false;
  w.navigate(w.launcher);
  return true;
}

// The edges of a monitor with an auto-hiding taskbar. Each edge is asked on its own: a taskbar
// that is set to hide reports itself only on the edge it hides on
// (learn.microsoft.com/windows/win32/shell/abm-getautohidebarex).
unsigned autoHideEdges(HMONITOR monitor) {
  APPBARDATA state{};
  state.cbSize = sizeof state;
  if (!(SHAppBarMessage(ABM_GETSTATE, &state) & ABS_AUTOHIDE)) return 0;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(monitor, &mi)) return 0;
  unsigned edges = 0;
  const std::pair<UINT, unsigned> sides[] = {{ABE_LEFT, edgeLeft}, {ABE_TOP, edgeTop}, {ABE_RIGHT, edgeRight},
                                             {ABE_BOTTOM, edgeBottom}};
  for (auto [side, edge] : sides) {
    APPBARDATA bar{};
    bar.cbSize = sizeof bar;
    bar.uEdge = side;
    bar.rc = mi.rcMonitor;
    if (SHAppBarMessage(ABM_GETAUTOHIDEBAREX, &bar)) edges |= edge;
  }
  return edges;
}

// The window moved to a monitor of another DPI: take the size the system suggests, which keeps
// the window's size in 96-DPI units, and lay the view out at the new scale.
LRESULT dpiChanged(appWin* w, HWND hwnd, LPARAM lParam) {
  const RECT& r = *reinterpret_cast<const RECT*>(lParam);
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (w) w->resize();
  return 0;
}

// A maximised window reaches beyond the screen by its frame and padded border; the client area
// leaves that part out so the page is not cut off.
LRESULT calcSize(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (!wParam) return DefWindowProcW(hwnd, WM_NCCALCSIZE, wParam, lParam);
  if (zoomed(hwnd)) {
    auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    int d = dpi(hwnd);
    int fx = metric(SM_CXFRAME, d) + metric(SM_CXPADDEDBORDER, d);
    int fy = metric(SM_CYFRAME, d) + metric(SM_CXPADDEDBORDER, d);
    RECT& r = p->rgrc[0];
    Rect in = maxInset({r.left, r.top, r.right, r.bottom}, fx, fy);
    in = autoHideInset(in, autoHideEdges(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)));
    r = {in.left, in.top, in.right, in.bottom};
  }
  return 0;
}

// A second start hands over the launcher address; the data is copied before anything is done.
LRESULT copyData(appWin& w, LPARAM lParam) {
  auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (!cds || cds->cbData == 0) return 1;
  if (auto address = copyDataAddress(cds->lpData, cds->cbData, w.launcher)) w.navigate(*address);
  return 1;
}

void trayCallback(appWin& w, LPARAM lParam) {
  switch (trayAction(LOWORD(lParam))) {
    case TrayAct::front: w.bringFront(); break;
    case TrayAct::menu: w.trayMenu(); break;
    case TrayAct::none: break;
  }
}

}  // namespace

bool zoomed(HWND window) { return IsZoomed(window) != 0; }

bool mainWindowInFront() {
  appWin* w = currentWin();
  HWND h = w && !w->fixed ? w->hwnd.load() : nullptr;
  return h && GetForegroundWindow() == h;
}

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  appWin* w = currentWin();
  if (UINT restart = taskbarCreated.load(); restart && msg == restart) {
    if (w && w->tray) w->trayAdd();
    return 0;
  }
  if (UINT quit = quitMessage.load(); quit && msg == quit) {
    if (w) w->quit();
    return 0;
  }
  switch (msg) {
    case WM_DESTROY:
      if (w) {
        w->trayDel();
        if (w->controller) vcall(w->controller.get(), wv::close);
      }
      PostQuitMessage(0);
      return 0;
    case WM_MOVE:
      if (w && w->controller) vcall(w->controller.get(), wv::notifyParentWindowPositionChanged);
      break;
    case WM_SIZE:
      if (w) w->resize();
      return 0;
    case WM_ACTIVATE:
      // Keyboard input goes to the page whenever the window becomes active; a key capture the
      // page still waits for ends when another window takes the keyboard.
      if (w && w->controller && LOWORD(wParam) != WA_INACTIVE)
        vcall(w->controller.get(), wv::moveFocus, wv::kMoveFocusProgrammatic);
      if (w && LOWORD(wParam) == WA_INACTIVE && w->routes.deactivated) w->routes.deactivated();
      break;
    case WM_CLOSE:
      // The user closed the window: no more tries at the server opened at start, even when the
      // window only goes to the tray.
      if (w) {
        w->reopen.stop();
        KillTimer(hwnd, kReopenTimer);
      }
      if (w && closeAction(w->tray, w->quitting) == CloseAct::hide) {
        w->hideToTray();
        return 0;
      }
      break;
    case WM_GETMINMAXINFO:
      if (w) {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        Size least = minTrack(workArea(hwnd), scale(hwnd, w->minW), scale(hwnd, w->minH));
        mm->ptMinTrackSize = {least.width, least.height};
        return 0;
      }
      break;
    case WM_COPYDATA:
      return w ? copyData(*w, lParam) : 1;
    case WM_PAINT:
      if (w) {
        paintStrip(*w, hwnd);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (w && stripClick(*w, hwnd, lParam)) return 0;
      break;
    case WM_DPICHANGED:
      return dpiChanged(w, hwnd, lParam);
    case WM_NCCALCSIZE:
      return calcSize(hwnd, wParam, lParam);
    case WM_NCHITTEST:
      return hitTestAt(hwnd, lParam);
    case WM_TIMER:
      if (wParam == kTrayTimer) {
        if (w) w->trayRetry();
        return 0;
      }
      if (wParam == kRetryTimer) {
        KillTimer(hwnd, wParam);
        if (w) w->retryView();
        return 0;
      }
      if (wParam == kReopenTimer) {
        KillTimer(hwnd, wParam);
        if (w) w->reopenNow();
        return 0;
      }
      KillTimer(hwnd, wParam);
      if (w && !w->ready() && w->failed && w->view.timeLimit() == ViewStart::Step::fail) w->runFailure();
      return 0;
    case kWakeUp:
      if (w) w->flush();
      return 0;
    case kTrayCallback:
      if (w) trayCallback(*w, lParam);
      return 0;
    case kDrag:
      if (w) w->drag();
      return 0;
    case kRecreate:
      if (w) w->recreate();
      return 0;
    case kGiveUp:
      if (w) w->giveUp();
      return 0;
    case kNotice:
      if (w) w->trayNotices();
      return 0;
    case WM_QUERYENDSESSION:
      // The session may end: the system ends the runtime's browser for it, which is no failure
      // to recover from.
      if (w) w->failures.sessionEnding(true);
      return TRUE;
    case WM_ENDSESSION:
      if (w) w->endSession(wParam != FALSE, lParam);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void appWin::endSession(bool ending, LPARAM flags) {
  switch (sessionEndAction(ending, unsigned(flags))) {
    case SessionAct::none:
      // A browser exit left alone while the end stood has closed the view: make it again now.
      if (failures.sessionEnding(false)) {
        if (routes.pageGone) routes.pageGone();
        // The last committed document: a later navigation may have been a download or a form.
        start = lastCommitted.empty() ? launcher : lastCommitted;
        PostMessageW(hwnd, kRecreate, 0, 0);
      }
      break;
    case SessionAct::cleanUp:
      // The process may be ended once this returns: put the user's audio back and leave no
      // overlay or tray icon behind.
      if (routes.sessionEnd) routes.sessionEnd();
      trayDel();
      break;
    case SessionAct::quit: quit(); break;
  }
}

Rect appWin::bounds() const {
  RECT c;
  GetClientRect(hwnd, &c);
  bool inset = !zoomed(hwnd) && !fixed;
  return viewBounds({c.left, c.top, c.right, c.bottom}, inset, scale(hwnd, kViewMargin),
                    captionStrip() ? scale(hwnd, kCaptionStrip) : 0);
}

void appWin::resize() {
  if (!controller) return;
  Rect b = bounds();
  vcall(controller.get(), wv::putBounds, RECT{b.left, b.top, b.right, b.bottom});
  post(zoomed(hwnd) ? "max:1" : "max:0");
}

void appWin::drag() {
  // The page asked while the button was down; by the time the request is handled the user may
  // have let go, and a move started then would follow the mouse with no button held.
  int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  if (!(GetAsyncKeyState(button) & 0x8000)) return;
  ReleaseCapture();
  SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void appWin::quit() {
  quitting = true;
  DestroyWindow(hwnd);
}

void appWin::toggleMax() { ShowWindow(hwnd, zoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE); }

void appWin::bringFront() {
  HWND h = hwnd;
  bringForward(h);
  FLASHWINFO fi{};
  fi.cbSize = sizeof fi;
  fi.hwnd = h;
  fi.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  FlashWindowEx(&fi);
}

}  // namespace bh
