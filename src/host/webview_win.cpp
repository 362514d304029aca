// The host window's life: creation, the embedded web view's start-up and the page's messages.
#include "base/win.h"

#include <dwmapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include "base/fs_win.h"
#include "base/identity.h"
#include "base/path.h"
#include "base/sysfn_win.h"
#include "host/com_win.h"
#include "host/dpi_win.h"
#include "host/events_win.h"
#include "host/failures_testing.h"
#include "host/host_win.h"
#include "host/profile.h"
#include "host/routing.h"

namespace bh {

namespace {

std::atomic<appWin*> current{nullptr};

constexpr DWORD kMainStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFixedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
static_assert(kMainStyle == 0x02CF0000 && kFixedStyle == 0x02CA0000);
constexpr COLORREF kBackground = RGB(0x0B, 0x0D, 0x12);
// DWMWINDOWATTRIBUTE and DWM_WINDOW_CORNER_PREFERENCE values this toolchain's dwmapi.h lacks,
// named and numbered as in the Windows 11 SDK.
constexpr DWORD DWMWA_USE_IMMERSIVE_DARK_MODE = 20, DWMWA_WINDOW_CORNER_PREFERENCE = 33, DWMWCP_ROUND = 2;

// The runtime reads its settings from the environment: the browser's arguments when its browser
// process starts, which is with the first controller, and the background colour for each
// controller it makes. They are set from the environment's creation until the controller is
// there (or the attempt failed): every other program this process starts (the page's external
// links, a restarted Steam, the installed copy) would otherwise inherit them, and another program
// that embeds the runtime would take them as its own.
void setRuntimeEnvironment(bool on) {
  SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", on ? L"FF0B0D12" : nullptr);
  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                          on ? L"--autoplay-policy=no-user-gesture-required --disable-background-timer-throttling "
                               L"--disable-renderer-backgrounding --disable-backgrounding-occluded-windows "
                               L"--disable-features=CalculateNativeWinOcclusion,IntensiveWakeUpThrottling"
                             : nullptr);
}

// The user's local application data folder as the system knows it: a redirected profile may
// point the LOCALAPPDATA variable at a share, but not this. FOLDERID_LocalAppData, spelled out
// because the toolchain declares the known folders without defining them.
std::string knownLocalAppData() {
  static constexpr GUID kLocalAppData = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
  unique_cotaskmem_string path;
  if (SHGetKnownFolderPath(kLocalAppData, KF_FLAG_DONT_VERIFY, nullptr, path.put()) != S_OK) return {};
  return wstr(path.get());
}

// A share's own name, or a drive letter mapped to one.
bool remoteFolder(std::string_view path) {
  if (uncPath(path)) return true;
  std::string plain = plainPath(path);
  if (plain.size() < 2 || plain[1] != ':') return false;
  return GetDriveTypeW(wide(plain.substr(0, 2) + "\\").c_str()) == DRIVE_REMOTE;
}

void registerClass(HINSTANCE instance, HICON icon) {
  // The class and its brush live as long as the process.
  static HBRUSH brush = CreateSolidBrush(kBackground);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = wndProc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hIconSm = icon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = brush;
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);
}

// Sizes the new window from 96-DPI units at its own DPI, capped and centred on its monitor.
void placeOnMonitor(HWND hwnd, int width, int height) {
  Rect r = placeWindow(workArea(hwnd), scale(hwnd, width), scale(hwnd, height));
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.width(), r.height(), SWP_NOZORDER | SWP_FRAMECHANGED);
}

void styleFrame(HWND hwnd) {
  // Without DWM (a system that lacks it) the frame stays the system's own.
  const systemFunctions& fns = systemFns();
  MARGINS margins{0, 0, 1, 0};
  if (fns.dwmExtendFrameIntoClientArea) fns.dwmExtendFrameIntoClientArea(hwnd, &margins);
  if (!fns.dwmSetWindowAttribute) return;
  BOOL dark = TRUE;
  fns.dwmSetWindowAttribute(hwnd, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof dark);
  DWORD corners = DWMWCP_ROUND;
  fns.dwmSetWindowAttribute(hwnd, DWMWA_WINDOW_CORNER_PREFERENCE, &corners, sizeof corners);
}

// A window destroyed outside the message loop leaves its quit message behind; it would end the
// next modal loop of this thread (the browser fallback's message box) at once.
void dropQuitMessage() {
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

IUnknown* asObject(uintptr_t word) { return reinterpret_cast<IUnknown*>(word); }

void addEvent(appWin& w, wv::Event slot, std::function<uintptr_t(IUnknown* args)> handler) {
  EventToken token{};
  vcall(w.webview.get(), slot, reinterpret_cast<IUnknown*>(newHandler(slot.handler, [handler](uintptr_t, uintptr_t args) {
          return handler(asObject(args));
        })),
        &token);
}

// A passing creation failure: the old objects go and the environment is made again after a
// wait, from the window's timer (the runtime's handler must not wait, and the window must not).
void armRetry(appWin& w) {
  w.webview.reset();
  w.controller.reset();
  w.environment.reset();
  SetTimer(w.hwnd, kRetryTimer, w.view.retryDelayMs(), nullptr);
}

void setUpView(appWin& w) {
  KillTimer(w.hwnd, kCreateTimer);
  w.failed = nullptr;
  com_ptr<IUnknown> settings;
  vcall(w.webview.get(), wv::getSettings, settings.put());
  if (settings) {
    vcall(settings.get(), wv::putIsStatusBarEnabled, FALSE);
    vcall(settings.get(), wv::putAreDevToolsEnabled, FALSE);
    vcall(settings.get(), wv::putIsZoomControlEnabled, FALSE);
  }
  addEvent(w, wv::addWebMessageReceived, [&w](IUnknown* a) { return onWebMessage(w, a); });
  addEvent(w, wv::addNewWindowRequested, [&w](IUnknown* a) { return onNewWindow(w, a); });
  addEvent(w, wv::addPermissionRequested, [&w](IUnknown* a) { return onPermission(w, a); });
  addEvent(w, wv::addDocumentTitleChanged, [&w](IUnknown*) { return onTitle(w); });
  addEvent(w, wv::addNavigationStarting, [&w](IUnknown* a) { return onNavigationStarting(w, a); });
  addEvent(w, wv::addProcessFailed, [&w](IUnknown* a) { return onProcessFailed(w, a); });
  addEvent(w, wv::addNavigationCompleted, [&w](IUnknown*) { return onNavigationCompleted(w); });
  addEvent(w, wv::addContentLoading, [&w](IUnknown* a) { return onContentLoading(w, a); });
  w.webview18 = false;
  if (com_ptr<IUnknown> v18 = queryInterface(w.webview.get(), wv::iidWebView18)) {
    EventToken token{};
    auto* handler = newHandler(wv::launchingExternalUriSchemeHandler, [&w](uintptr_t, uintptr_t a) { return onLaunchingExternal(w, asObject(a)); });
    w.webview18 = vcall(v18.get(), wv::addLaunchingExternalUriScheme, reinterpret_cast<IUnknown*>(handler), &token) == S_OK;
  }
  if (!w.webview18) addEvent(w, wv::addFrameNavigationStarting, [](IUnknown* a) { return onFrameNavigationStarting(a); });
  // A file dropped on the window would load as a top document beside the launcher's storage.
  if (com_ptr<IUnknown> c4 = queryInterface(w.controller.get(), wv::iidController4))
    vcall(c4.get(), wv::putAllowExternalDrop, FALSE);
  w.resize();
  vcall(w.controller.get(), wv::putIsVisible, TRUE);
  // Keys go to the page without a click: activation moves the focus in (WM_ACTIVATE), but a view
  // that comes up in a window already active (the start, a recreate) has missed it.
  if (GetActiveWindow() == w.hwnd.load()) vcall(w.controller.get(), wv::moveFocus, wv::kMoveFocusProgrammatic);
  if (!w.start.empty()) w.navigate(w.start);
  w.trayShow();
  w.flush();
}

uintptr_t onControllerCompleted(appWin& w, HRESULT result, IUnknown* controller) {
  setRuntimeEnvironment(false);  // the browser process and this controller have read them
  if (result == S_OK && controller) {
    w.controller = com_ptr<IUnknown>::copy(controller);  // the runtime keeps its own reference
    vcall(controller, wv::getCoreWebView2, w.webview.put());
  }
  switch (w.view.controllerCompleted(result, w.controller && w.webview)) {
    case ViewStart::Step::setUp: setUpView(w); break;
    case ViewStart::Step::retry: armRetry(w); break;
    case ViewStart::Step::fail: w.runFailure(); break;
    default: break;
  }
  return S_OK;
}

uintptr_t onEnvironmentCompleted(appWin& w, HRESULT result, IUnknown* environment) {
  ViewStart::Step step = w.view.environmentCompleted(result, environment != nullptr);
  if (step != ViewStart::Step::createController) setRuntimeEnvironment(false);  // no controller follows
  if (step == ViewStart::Step::retry) armRetry(w);
  if (step == ViewStart::Step::fail) w.runFailure();
  if (step != ViewStart::Step::createController) return S_OK;
  w.environment = com_ptr<IUnknown>::copy(environment);  // the runtime keeps its own reference
  comHandler* done = newHandler(wv::controllerCompletedHandler, [&w](uintptr_t r, uintptr_t c) {
    return onControllerCompleted(w, resultOf(r), asObject(c));
  });
  vcall(environment, wv::createController, w.hwnd.load(), reinterpret_cast<IUnknown*>(done));
  return S_OK;
}

// Resets the record for a new window; texts already queued for the page stay queued.
void prepare(appWin& w, const WindowSpec& spec, Routes routes, HICON icon) {
  w.hwnd = nullptr;
  w.newView();
  w.start = spec.address;
  w.routes = std::move(routes);
  w.routes.window = [&w](const Command& c) { windowCommand(w, c); };
  w.failed = nullptr;
  w.fixed = spec.fixed;
  w.minW = spec.fixed ? spec.width : kMinWidth;
  w.minH = spec.fixed ? spec.height : kMinHeight;
  w.tray = w.trayPending = w.hintShown = w.quitting = false;
  w.trayTries = 0;
  w.icon = icon;
  w.trust.emplace(appFolder(), setupFolder());
  w.launcher = launcherURL();
  w.failures = ProcessFailures{};
  w.lastCommitted.clear();
  w.stripHost.clear();
  w.launcherOnly = true;
  w.reopen = Reopening{};
  w.ownCaption = true;
  w.gaveUp = false;
}

// Asks the runtime for an environment; its answer arrives through onEnvironmentCompleted.
HRESULT createEnvironment(appWin& w) {
  comHandler* envDone = newHandler(wv::environmentCompletedHandler, [&w](uintptr_t r, uintptr_t e) {
    return onEnvironmentCompleted(w, resultOf(r), asObject(e));
  });
  setRuntimeEnvironment(true);
  HRESULT hr = w.create ? w.create(true, 0, wide(w.userData).c_str(), nullptr, reinterpret_cast<IUnknown*>(envDone)) : E_FAIL;
  if (hr != S_OK) setRuntimeEnvironment(false);
  return hr;
}

}  // namespace

std::atomic<UINT> taskbarCreated{0};
std::atomic<UINT> quitMessage{0};

appWin& theWin() {
  static appWin* w = new appWin;  // lives until the process ends, with the runtime's objects
  return *w;
}
appWin* currentWin() { return current.load(); }

void useFailureClock(std::function<ProcessFailures::clock::time_point()> now) {
  failureClock() = now ? std::move(now) : [] { return ProcessFailures::clock::now(); };
}

void appWin::runFailure() {
  if (auto action = std::exchange(failed, nullptr)) action();
}

void appWin::giveUp() {
  setRuntimeEnvironment(false);  // a runtime that never answered must not leave them set
  gaveUp = true;
  DestroyWindow(hwnd);
}

void appWin::recreate() {
  // The runtime has closed the old view; its objects are released and a new environment made in
  // the same window, which loads the address the old view was on.
  newView();
  failed = [this] { giveUp(); };
  SetTimer(hwnd, kCreateTimer, kViewTimeLimitMs, nullptr);
  if (createEnvironment(*this) != S_OK) runFailure();
}

void appWin::retryView() {
  if (view.failed() || ready() || !failed) return;  // the time limit or the window's end came first
  HRESULT hr = createEnvironment(*this);
  if (hr == S_OK) return;
  switch (view.environmentCompleted(hr, false)) {
    case ViewStart::Step::retry: armRetry(*this); break;
    case ViewStart::Step::fail: runFailure(); break;
    default: break;
  }
}

void appWin::reopenNow() {
  auto link = reopen.due();
  if (!link) return;
  // The same trust as the launcher's own open: this navigation may begin a sign-in chain.
  trust->reopening(*link);
  navigate(*link);
}

void appWin::post(std::string text) {
  pending.push(std::move(text));
  if (HWND h = hwnd.load()) PostMessageW(h, kWakeUp, 0, 0);
}

void appWin::flush() {
  if (!webview || !loaded) return;
  // Only a trusted document hears anything; what was queued for it is dropped otherwise.
  std::vector<std::string> texts = pending.take();
  if (!trust->ownShowing()) return;
  for (const std::string& text : texts)
    if (u16p p(text); p) vcall(webview.get(), wv::postWebMessageAsString, static_cast<const wchar_t*>(p));
}

void appWin::navigate(const std::string& address) {
  if (!webview) {
    start = address;
    return;
  }
  if (u16p p(address); p) vcall(webview.get(), wv::navigate, static_cast<const wchar_t*>(p));
}

void openExternal(const std::string& address) {
  auto safe = externalAddress(address);
  if (!safe) return;
  u16p p(*safe);
  if (p) ShellExecuteW(nullptr, L"open", p, nullptr, nullptr, SW_SHOWNORMAL);
}

void post(const std::string& text) { theWin().post(text); }

bool runWindow(const WindowSpec& spec, Routes routes) {
  std::string dllPath = webview2Dll();
  if (dllPath.empty()) return false;
  com_init com(COINIT_APARTMENTTHREADED);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  registerClass(instance, icon);
  appWin& w = theWin();
  prepare(w, spec, std::move(routes), icon);
  current = &w;

  HWND hwnd = CreateWindowExW(0, kWindowClass, wide(spec.title).c_str(), spec.fixed ? kFixedStyle : kMainStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return false;
  w.hwnd = hwnd;
  // The runtime starts its browser process while the window is placed and shown: its answer
  // comes through the message loop, after all of that.
  w.failed = [&w] { w.giveUp(); };
  SetTimer(hwnd, kCreateTimer, kViewTimeLimitMs, nullptr);
  w.userData = userDataFolder(baseDir(), {knownLocalAppData()}, remoteFolder);
  (void)createFolder(w.userData);

  // The runtime stays loaded until the process ends: its objects and threads outlive the window.
  // Its own dependencies come from its own folder and System32, never from the folder this
  // program was started from.
  // A path the loader cannot search from (Wine refuses its own folder for a network path) loads
  // with System32 alone for its dependencies.
  const std::wstring dllW = wide(dllPath);
  HMODULE dll = LoadLibraryExW(dllW.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!dll) dll = LoadLibraryExW(dllW.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  w.create = exportOf<wv::CreateEnv>(dll, "CreateWebViewEnvironmentWithOptionsInternal");
  if (createEnvironment(w) != S_OK) {
    w.failed = nullptr;
    DestroyWindow(hwnd);
    dropQuitMessage();
    return false;
  }
  placeOnMonitor(hwnd, spec.width, spec.height);
  styleFrame(hwnd);
  if (!spec.fixed) {
    taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    quitMessage = RegisterWindowMessageW(kQuitMessage);
    // These come from other processes of this user: let them through the filter an elevated
    // window would otherwise apply to a normal sender (User Interface Privilege Isolation; users
    // run the program as administrator so its keys work in elevated games). A later start's
    // link (WM_COPYDATA, whose address is checked before use) and Explorer's restart
    // (TaskbarCreated, for the tray icon) would be lost otherwise.
    for (UINT message : {quitMessage.load(), taskbarCreated.load(), UINT(WM_COPYDATA)})
      ChangeWindowMessageFilterEx(hwnd, message, MSGFLT_ALLOW, nullptr);
    // Closing hides from now on, but the icon itself waits until the first page is asked for:
    // the shell's part of adding it would otherwise delay that page.
    w.tray = w.trayPending = true;
  }
  if (spec.startHidden && !spec.fixed) w.hintShown = true;
  else ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  // Texts queued before the window existed wait for the view; nothing wakes them earlier.

  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // A runtime answer that comes after the window (in a later modal loop) finds no action to run.
  w.failed = nullptr;
  return !w.gaveUp;
}

}  // namespace bh
