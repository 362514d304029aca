// The tray icon: added once the main window's first page is asked for, the balloon at the first
// hide, the menu.
#include "base/win.h"

#include <shellapi.h>

#include <mutex>
#include <vector>

#include "base/identity.h"
#include "base/messages.h"
#include "host/dpi_win.h"
#include "host/host.h"
#include "host/host_win.h"
#include "host/tray.h"

namespace bh {

namespace {

static_assert(sizeof(NOTIFYICONDATAW) == 976, "the full current notification structure");
// The portable tray decisions use the system's own numbers.
static_assert(kMouseMove == WM_MOUSEMOVE && kLButtonUp == WM_LBUTTONUP && kLButtonDblClk == WM_LBUTTONDBLCLK &&
              kRButtonUp == WM_RBUTTONUP);

NOTIFYICONDATAW iconData(HWND hwnd) {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = hwnd;
  d.uID = 1;
  return d;
}

template <std::size_t N>
void copyText(wchar_t (&out)[N], const std::string& text) {
  std::wstring w = wide(text);
  copyW(out, std::wstring_view(w));
}

}  // namespace

void appWin::trayAdd() {
  // The icon group's own image for the small-icon size at the window's DPI (as LoadIconMetric's
  // small icon), not the large one scaled down; LoadImage needs no further library.
  if (!trayIcon) {
    int side = metric(SM_CXSMICON, dpi(hwnd));
    trayIcon.reset(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_DEFAULTCOLOR)));
  }
  trayPending = false;
  NOTIFYICONDATAW d = iconData(hwnd);
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = kTrayCallback;
  d.hIcon = trayIcon ? trayIcon.get() : icon;
  copyText(d.szTip, std::string(kProduct));
  // A session that starts the program with Windows may not have its shell ready yet: try again
  // for a while (a shell that starts later also announces itself with "TaskbarCreated").
  if (Shell_NotifyIconW(NIM_ADD, &d)) trayTries = 0;
  else if (trayTries++ < kTrayRetries) SetTimer(hwnd, kTrayTimer, kTrayRetryMs, nullptr);
  // Set even when the shell refused: closing must still hide rather than end the program.
  tray = true;
}

void appWin::trayShow() {
  if (trayPending) trayAdd();
}

void appWin::trayRetry() {
  KillTimer(hwnd, kTrayTimer);
  if (tray) trayAdd();
}

void appWin::trayDel() {
  if (!tray) return;
  NOTIFYICONDATAW d = iconData(hwnd);
  Shell_NotifyIconW(NIM_DELETE, &d);
  tray = false;
}

void appWin::trayBalloon(const std::string& title, const std::string& text) {
  NOTIFYICONDATAW d = iconData(hwnd);
  d.uFlags = NIF_INFO;
  copyText(d.szInfoTitle, title);
  copyText(d.szInfo, text);
  d.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
  d.hBalloonIcon = icon;
  Shell_NotifyIconW(NIM_MODIFY, &d);
}

namespace {
std::mutex noticeLock;
std::vector<std::string> notices;
}  // namespace

void trayNotice(const std::string& text) {
  appWin* w = currentWin();
  HWND h = w ? w->hwnd.load() : nullptr;
  if (!h) return;
  {
    std::lock_guard g(noticeLock);
    notices.push_back(text);
  }
  PostMessageW(h, kNotice, 0, 0);
}

void appWin::trayNotices() {
  std::vector<std::string> due;
  {
    std::lock_guard g(noticeLock);
    due.swap(notices);
  }
  trayShow();
  for (const auto& text : due) trayBalloon(std::string(kProduct), text);
}

void appWin::hideToTray() {
  trayShow();  // a window hidden before its first page still has its way back
  ShowWindow(hwnd, SW_HIDE);
  if (takeBalloon(hintShown)) trayBalloon(std::string(kProduct), tr("tray"));
}

void appWin::trayMenu() {
  int chosen = 0;
  {
    unique_hmenu menu(CreatePopupMenu());
    if (!menu) return;
    AppendMenuW(menu.get(), MF_STRING, kMenuOpen, wide(tr("t-open")).c_str());
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING, kMenuQuit, wide(tr("t-quit")).c_str());
    POINT pt{};
    GetCursorPos(&pt);
    // The menu closes when the user clicks elsewhere only if the owner is in front.
    SetForegroundWindow(hwnd);
    chosen = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
    // Without a message after it, the next menu of a notification icon may close at once
    // (TrackPopupMenu's documented remark on menus of background windows).
    PostMessageW(hwnd, WM_NULL, 0, 0);
  }
  switch (menuAction(chosen)) {
    case MenuAct::front: bringFront(); break;
    case MenuAct::quit: quit(); break;
    case MenuAct::none: break;
  }
}

}  // namespace bh
