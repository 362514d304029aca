#pragma once
// The host window record and the operations the window's files share.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "base/identity.h"
#include "base/raii_win.h"
#include "base/win.h"
#include "host/com_win.h"
#include "host/failures.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/queue.h"
#include "host/reopen.h"
#include "host/trust.h"
#include "host/viewstart.h"

#include <unknwn.h>

namespace bh {

inline constexpr UINT kWakeUp = WM_APP + 1;        // deliver the page queue
inline constexpr UINT kTrayCallback = WM_APP + 2;  // mouse on the tray icon
inline constexpr UINT kDrag = WM_APP + 3;          // start moving the window (asked by the page)
inline constexpr UINT kRecreate = WM_APP + 4;      // make the view again (the runtime's browser exited)
inline constexpr UINT kGiveUp = WM_APP + 6;        // the view keeps failing: the browser fallback
inline constexpr UINT kNotice = WM_APP + 9;        // a tray notice is waiting (trayNotice)
inline constexpr UINT_PTR kCreateTimer = 1;        // the web view's creation time limit
inline constexpr UINT_PTR kTrayTimer = 2;          // the tray icon's next try (the shell was not ready)
inline constexpr UINT_PTR kRetryTimer = 3;         // the next try at making the view (a passing failure)
inline constexpr UINT_PTR kReopenTimer = 4;        // the next try at the server the launcher opened at start
inline constexpr UINT kTrayRetryMs = 2000;
inline constexpr int kTrayRetries = 30;            // a minute: the shell of a starting session

// What belongs to one web view. A new view (a new window, or a recreate after the browser
// process exited) starts from a fresh one with one assignment, so nothing of the old view stays.
struct ViewRecord {
  com_ptr<IUnknown> environment, controller, webview;
  ViewStart view;  // pending, ready or failed
  // A document has finished loading in the view. Texts wait for it: the runtime drops a text
  // whose document is navigated away from, and right after the first Navigate it would be.
  bool loaded = false;
  bool webview18 = false;  // the runtime reports external-scheme launches (ICoreWebView2_18)
};

// The one host window of the process, with its current view. The record itself lives until the
// process ends: the runtime's callbacks come through the window thread's message loop ("Threading
// model for WebView2 apps", learn.microsoft.com/microsoft-edge/webview2/concepts/threading-model),
// so one may still arrive in a later loop after its window is gone. Its runtime objects are
// released when the view is made again and when the record is prepared for the next window.
struct appWin : ViewRecord {
  std::atomic<HWND> hwnd{};
  std::string start;             // loaded once the view is ready
  Routes routes;                 // the caller's: voice features, Steam, the setup window's owner
  std::function<void()> failed;  // the failure action, held until ready or run
  PostQueue pending;             // texts for the page, behind the queue's own lock
  int minW = kMinWidth, minH = kMinHeight;
  bool fixed = false, tray = false, hintShown = false, quitting = false;
  // The icon is due but not yet given to the shell: it waits for the first Navigate (trayShow).
  bool trayPending = false;
  HICON icon = nullptr;
  unique_hicon trayIcon;  // the small icon at the system's own size for it
  int trayTries = 0;
  std::optional<PageTrust> trust;
  std::string launcher;  // the launcher page's own address
  wv::CreateEnv create = nullptr;  // the runtime's entry, loaded for the process
  std::string userData;            // the runtime's user-data folder
  ProcessFailures failures;        // the runtime's recent process failures
  bool gaveUp = false;             // the window ended in the failure path
  std::string lastCommitted;       // the latest top document that committed (not an error page)
  std::string stripHost;           // the host name the caption strip shows
  // Nothing but the launcher has committed since the window opened: an automatic open now is the
  // one at start. (The launcher shown again later opens the last server too, but the user has
  // been elsewhere by then and is not kept waiting for tries.)
  bool launcherOnly = true;
  Reopening reopen;                // tries of the server the launcher opened at start
  // The document on top is one of the program's pages or the trusted voice page, which draw the
  // window's caption themselves; any other gets the host's caption strip.
  bool ownCaption = true;
  bool captionStrip() const { return !fixed && !ownCaption; }

  bool ready() const { return view.ready(); }
  void newView() { static_cast<ViewRecord&>(*this) = ViewRecord{}; }
  void runFailure();
  // Outside any runtime handler (posted to the window procedure).
  void recreate();
  void giveUp();
  void retryView();  // the retry timer: make the environment again
  void reopenNow();  // the reopen timer: navigate to the server opened at start once more
  // WM_ENDSESSION (frame_win.cpp): nothing, the clean-up before the system ends the process, or
  // the clean quit the Restart Manager asks for.
  void endSession(bool ending, LPARAM flags);

  // Frame (frame_win.cpp).
  Rect bounds() const;
  void resize();
  void drag();
  void quit();
  void toggleMax();
  void bringFront();

  // Messages (webview_win.cpp).
  void post(std::string text);
  void flush();
  void navigate(const std::string& address);

  // Tray (tray_win.cpp).
  void trayAdd();
  void trayShow();  // adds the icon if it is still due
  void trayRetry();
  void trayDel();
  void trayBalloon(const std::string& title, const std::string& text);
  void trayNotices();  // shows the notices trayNotice queued
  void hideToTray();
  void trayMenu();
};

// The process's record, and the current host window: null until runWindow makes the window.
appWin& theWin();
appWin* currentWin();

// The numbers registered for "TaskbarCreated" and the clean-quit message, 0 until registered.
extern std::atomic<UINT> taskbarCreated;
extern std::atomic<UINT> quitMessage;

LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool zoomed(HWND window);
void openExternal(const std::string& address);

}  // namespace bh
