// The runtime's events on the host window's view. Each runs inside the runtime's callback on the
// window thread, where it must not run a modal loop or close the view ("Threading model for
// WebView2 apps", learn.microsoft.com/microsoft-edge/webview2/concepts/threading-model): what would
// do either is posted to the window procedure.
#include "host/events_win.h"

#include "base/win.h"

#include "host/com_win.h"
#include "host/routing.h"

namespace bh {

namespace {

// The address of the frame a request came from (NewWindowRequested args 3); empty when the
// runtime cannot tell, and nothing empty is trusted.
std::string sourceFrameOf(IUnknown* args) {
  com_ptr<IUnknown> args3 = queryInterface(args, wv::iidNewWindowArgs3);
  if (!args3) return {};
  com_ptr<IUnknown> frame;
  if (vcall(args3.get(), wv::getOriginalSourceFrameInfo, frame.put()) != S_OK || !frame) return {};
  return getText(frame.get(), wv::frameInfoSource);
}

// window.open named a size or a position (ICoreWebView2WindowFeatures), as a sign-in popup does;
// a link that opens a new tab names neither.
bool popupFeatures(IUnknown* args) {
  com_ptr<IUnknown> features;
  if (vcall(args, wv::getWindowFeatures, features.put()) != S_OK || !features) return false;
  BOOL position = FALSE, size = FALSE;
  if (vcall(features.get(), wv::featuresHasPosition, &position) != S_OK) position = FALSE;
  if (vcall(features.get(), wv::featuresHasSize, &size) != S_OK) size = FALSE;
  return position || size;
}

// The navigation's kind (NavigationStarting args 3, runtime 1.0.1901.177 and later:
// learn.microsoft.com/microsoft-edge/webview2/reference/win32/icorewebview2navigationstartingeventargs3);
// a runtime too old to tell reports every navigation as a new document.
NavKind navigationKindOf(IUnknown* args) {
  com_ptr<IUnknown> args3 = queryInterface(args, wv::iidNavigationStartingArgs3);
  int kind = int(NavKind::newDocument);
  if (!args3 || vcall(args3.get(), wv::getNavigationKind, &kind) != S_OK) return NavKind::newDocument;
  if (kind < 0 || kind > 2) return NavKind::newDocument;
  return NavKind(kind);
}

}  // namespace

void windowCommand(appWin& w, const Command& c) {
  HWND hwnd = w.hwnd;
  switch (c.cmd) {
    case WinCmd::max: w.toggleMax(); break;
    case WinCmd::min: ShowWindow(hwnd, SW_MINIMIZE); break;
    // The page's message arrives inside the runtime's event handler, which must not run a modal
    // loop or close the view: the move and the quit are posted to the window procedure.
    case WinCmd::drag: PostMessageW(hwnd, kDrag, 0, 0); break;
    case WinCmd::quit:
      w.quitting = true;
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case WinCmd::ring: w.bringFront(); break;
    case WinCmd::close: PostMessageW(hwnd, WM_CLOSE, 0, 0); break;
    case WinCmd::state: w.resize(); break;
    case WinCmd::ext: openExternal(std::string(c.payload)); break;
    case WinCmd::none: break;
  }
}

// WebMessageReceived: messages from documents the host does not trust are dropped unread.
uintptr_t onWebMessage(appWin& w, IUnknown* args) {
  std::string source = getText(args, wv::messageSource);
  Sender from = w.trust->senderOf(source);
  if (from == Sender::untrusted) return S_OK;
  unique_cotaskmem_string raw;
  HRESULT hr = vcall(args, wv::tryGetWebMessageAsString, raw.put());
  if (hr != S_OK || !raw) return S_OK;
  std::string text = wstr(raw.get());
  // The launcher asks for a server and the host opens it: only the host's own navigation can
  // begin a chain, whatever order the runtime delivers the message and the page's events in.
  if (auto asked = w.trust->opening(source, text); asked.taken) {
    // Only the launcher's automatic open at start is tried again should it fail; any other ask
    // is the user's choice and ends earlier tries.
    if (asked.automatic && w.launcherOnly && !asked.address.empty()) w.reopen.armed(asked.address);
    else w.reopen.stop();
    if (!w.reopen.waiting()) KillTimer(w.hwnd, kReopenTimer);
    if (!asked.address.empty()) w.navigate(asked.address);
    return S_OK;
  }
  routeMessage(text, from, w.routes);
  return S_OK;
}

// NewWindowRequested: the program makes no window of its own. A sign-in popup of the voice page
// or of its sign-in chain is left to the runtime; any other address may go to the system only
// when the frame that asked (an advert inside the voice page is not the voice page) and the
// document on top are trusted and a user's gesture asked for it.
uintptr_t onNewWindow(appWin& w, IUnknown* args) {
  std::string uri = getText(args, wv::newWindowUri);
  BOOL user = FALSE;
  if (vcall(args, wv::newWindowIsUserInitiated, &user) != S_OK) user = FALSE;
  std::string from = sourceFrameOf(args);
  NewWindowAsk ask{w.trust->openerOf(from), user != FALSE, uri, popupFeatures(args),
                   w.trust->externalLaunchAllowed(from, user != FALSE)};
  NewWindowAction act = newWindowAction(ask);
  // With neither Handled nor NewWindow set the runtime opens the content in a popup window of its
  // own, in the same profile, so the popup's opener stays the page that asked
  // ("CoreWebView2.NewWindowRequested Event", learn.microsoft.com/dotnet/api/
  // microsoft.web.webview2.core.corewebview2.newwindowrequested).
  if (act == NewWindowAction::popup) return S_OK;
  vcall(args, wv::putHandled, TRUE);
  if (act == NewWindowAction::external) openExternal(uri);
  return S_OK;
}

// LaunchingExternalUriScheme: the runtime is about to ask the user whether to open another
// program, for the top document or any frame. The runtime's own dialog is never shown; steam:
// and mailto: go to their program when the origin that asked is trusted, on a user's gesture.
uintptr_t onLaunchingExternal(appWin& w, IUnknown* args) {
  vcall(args, wv::launchingPutCancel, TRUE);
  std::string uri = getText(args, wv::launchingUri);
  BOOL user = FALSE;
  if (vcall(args, wv::launchingIsUserInitiated, &user) != S_OK) user = FALSE;
  if (navigationAction(uri) == NavAction::cancelAndOpen &&
      w.trust->externalLaunchAllowed(getText(args, wv::launchingInitiatingOrigin), user != FALSE))
    openExternal(uri);
  return S_OK;
}

uintptr_t onPermission(appWin& w, IUnknown* args) {
  std::string uri = getText(args, wv::permissionUri);
  int kind = 0;
  if (vcall(args, wv::getPermissionKind, &kind) != S_OK) return S_OK;
  if (w.trust->permissionAllowed(uri, kind)) vcall(args, wv::putState, 1);
  return S_OK;
}

uintptr_t onTitle(appWin& w) {
  unique_cotaskmem_string title;
  vcall(w.webview.get(), wv::getDocumentTitle, title.put());
  if (title) SetWindowTextW(w.hwnd, title.get());
  return S_OK;
}

uintptr_t onNavigationStarting(appWin& w, IUnknown* args) {
  std::string uri = getText(args, wv::navigationUri);
  std::string current = getText(w.webview.get(), wv::getSource);
  NavAction act = navigationAction(uri);
  // With the external-scheme event the runtime says which origin asked (a frame's navigation of
  // the top document to steam: is the frame's); it never loads such an address in the view.
  if (act != NavAction::proceed && w.webview18) return S_OK;
  if (act != NavAction::proceed) {
    // Addresses for other programs never load in the view, and what never loads moves no trust.
    vcall(args, wv::putCancel, TRUE);
    BOOL user = FALSE;
    if (vcall(args, wv::navigationIsUserInitiated, &user) != S_OK) user = FALSE;
    if (act == NavAction::cancelAndOpen && w.trust->externalLaunchAllowed(current, user != FALSE)) openExternal(uri);
    return S_OK;
  }
  BOOL redirected = FALSE;
  UINT64 id = 0;
  vcall(args, wv::getIsRedirected, &redirected);
  vcall(args, wv::getNavigationId, &id);
  NavKind kind = navigationKindOf(args);
  // A side mouse button over the window is Back or Forward to the runtime; it would end the call.
  BOOL user = FALSE;
  if (vcall(args, wv::navigationIsUserInitiated, &user) != S_OK) user = FALSE;
  if (!redirected && !w.trust->historyStepAllowed(kind, user != FALSE)) {
    vcall(args, wv::putCancel, TRUE);
    return S_OK;
  }
  // The voice page's features stay until another document commits: a download or an empty
  // answer starts a navigation that never replaces the page.
  w.trust->navigationStarting(uri, redirected != FALSE, id, kind);
  // Any navigation but the host's own try of the server opened at start ends the tries.
  if (!redirected) {
    w.reopen.navigationStarting(uri, id);
    if (!w.reopen.waiting()) KillTimer(w.hwnd, kReopenTimer);
  }
  return S_OK;
}

// FrameNavigationStarting (learn.microsoft.com/microsoft-edge/webview2/reference/win32/icorewebview2,
// add_FrameNavigationStarting), on a runtime without the external-scheme event (ICoreWebView2_18):
// there a frame's link to another program goes straight to the runtime's own "open this app?"
// dialog. The event does not say which frame asked, and nothing unknown is trusted, so such a
// link is cancelled and opens nothing. A frame's web navigations never move trust.
uintptr_t onFrameNavigationStarting(IUnknown* args) {
  if (navigationAction(getText(args, wv::navigationUri)) != NavAction::proceed) vcall(args, wv::putCancel, TRUE);
  return S_OK;
}

// ContentLoading: a navigation has committed its new document, before any of its scripts run,
// so its first messages already meet the trust it earns.
uintptr_t onContentLoading(appWin& w, IUnknown* args) {
  UINT64 id = 0;
  if (vcall(args, wv::contentLoadingNavigationId, &id) != S_OK) return S_OK;
  BOOL error = FALSE;
  if (vcall(args, wv::contentLoadingIsErrorPage, &error) != S_OK) error = FALSE;
  std::string at = getText(w.webview.get(), wv::getSource);
  bool wasVoice = w.trust->voiceShowing();
  w.trust->documentCommitted(at, id, error != FALSE);
  // Texts still queued were meant for the document that has just gone.
  w.pending.documentChanged();
  if (!error) w.lastCommitted = at;
  if (error || !w.trust->isLauncher(at)) w.launcherOnly = false;
  // The server opened at start ended on an error page (no network yet): try it again later.
  if (auto wait = w.reopen.committed(id, error != FALSE))
    SetTimer(w.hwnd, kReopenTimer, UINT(wait->count()), nullptr);
  else
    KillTimer(w.hwnd, kReopenTimer);
  // The voice page is gone (another address, or a reload): what it asked for ends with it.
  if (wasVoice && w.routes.pageGone) w.routes.pageGone();
  return S_OK;
}

std::function<ProcessFailures::clock::time_point()>& failureClock() {
  static std::function<ProcessFailures::clock::time_point()> now = [] { return ProcessFailures::clock::now(); };
  return now;
}

// ProcessFailed: whatever failed, the page's requests end with it; then the view is reloaded, made
// again, or given up, the last two posted so that nothing closes the view inside this handler.
uintptr_t onProcessFailed(appWin& w, IUnknown* args) {
  int kind = -1;
  if (vcall(args, wv::getProcessFailedKind, &kind) != S_OK) return S_OK;
  FailAct act = w.failures.failed(kind, failureClock()());
  if (act == FailAct::ignore) return S_OK;
  if (w.routes.pageGone) w.routes.pageGone();
  switch (act) {
    case FailAct::reload: vcall(w.webview.get(), wv::reload); break;
    case FailAct::recreate: {
      // The last committed document, not the latest navigation: that may have been a download
      // or a form sent, which must not be repeated. The view's own address stands in when
      // nothing committed, and the launcher when there is none.
      std::string at = w.lastCommitted;
      if (at.empty() || at == "about:blank") at = getText(w.webview.get(), wv::getSource);
      w.start = at.empty() ? w.launcher : at;
      PostMessageW(w.hwnd, kRecreate, 0, 0);
      break;
    }
    case FailAct::fallback: PostMessageW(w.hwnd, kGiveUp, 0, 0); break;
    case FailAct::ignore: break;
  }
  return S_OK;
}

// NavigationCompleted: a document is on top. Texts waiting for one go out, and a document that
// draws no caption of its own gets the host's strip.
uintptr_t onNavigationCompleted(appWin& w) {
  w.loaded = true;
  // An error page draws no caption either: the strip lets the user move, close or go back.
  bool own = w.trust->ownShowing();
  std::string host = own ? std::string() : displayHost(getText(w.webview.get(), wv::getSource));
  if (own != w.ownCaption || host != w.stripHost) {
    w.ownCaption = own;
    w.stripHost = host;
    w.resize();
    InvalidateRect(w.hwnd, nullptr, TRUE);
  }
  w.flush();
  return S_OK;
}

}  // namespace bh
