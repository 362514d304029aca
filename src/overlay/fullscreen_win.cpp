#include "overlay/fullscreen_win.h"

#include <atomic>

#include <shellapi.h>

#include "base/raii_win.h"
#include "base/sysfn_win.h"
#include "host/host.h"
#include "overlay/overlay_testing.h"

namespace bh {

// The portable decision compares the system's notification state with its own copy.
static_assert(kQunsRunningD3DFullScreen == QUNS_RUNNING_D3D_FULL_SCREEN);
// The system reads these structures by their documented sizes.
static_assert(sizeof(DEVMODEW) == 220);
static_assert(sizeof(MONITORINFO) == 40);
static_assert(sizeof(MONITORINFOEXW) == 104);

namespace {
std::atomic<bool> blocked = false;  // one writer: the overlay thread
std::atomic<ovScreenFacts*> factsStandIn = nullptr;

std::optional<ovMode> displayMode(const wchar_t* device, DWORD which) {
  DEVMODEW m{};
  m.dmSize = sizeof m;
  if (!EnumDisplaySettingsW(device, which, &m)) return std::nullopt;
  return ovMode{m.dmPelsWidth, m.dmPelsHeight, m.dmDisplayFrequency};
}

// GetDpiForMonitor (shcore.dll, Windows 8.1), looked up at run time; MDT_EFFECTIVE_DPI is 0.
using dpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
dpiForMonitorFn dpiForMonitor() {
  // Looked up on the first call only; the library is not freed here, so the pointer stays valid.
  static dpiForMonitorFn f = exportOf<dpiForMonitorFn>(LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor");
  return f;
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  // TRUE continues the enumeration: a monitor that cannot be read is left out and the rest are
  // still listed.
  if (!GetMonitorInfoW(monitor, &mi)) return TRUE;
  UINT x = 0, y = 0;
  auto f = dpiForMonitor();
  // 0 stands for unknown, which lets ovLayoutDpi go on to the system's DPI.
  unsigned dpi = f && f(monitor, 0, &x, &y) == S_OK ? x : 0;
  const RECT& r = mi.rcMonitor;
  reinterpret_cast<std::vector<ovMonitor>*>(list)->push_back(
      ovMonitor{{r.left, r.top, r.right, r.bottom}, dpi, (mi.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}
}  // namespace

bool ovSystemFacts::hasForeground() {
  fg_ = GetForegroundWindow();
  return fg_ != nullptr;
}

DWORD fgProc(HWND window) {
  // Stays 0 when the window has gone in the meantime, which does not match our own process.
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

bool ovSystemFacts::foregroundIsOurs() { return fgProc(fg_) == GetCurrentProcessId(); }

std::string ovSystemFacts::foregroundClass() {
  wchar_t name[64];
  int n = GetClassNameW(fg_, name, 64);
  return n > 0 ? narrow(std::wstring_view(name, std::size_t(n))) : std::string();
}

std::optional<std::pair<ovRect, ovRect>> ovSystemFacts::foregroundBounds() {
  RECT w;
  if (!GetWindowRect(fg_, &w)) return std::nullopt;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(MonitorFromWindow(fg_, MONITOR_DEFAULTTONEAREST), &mi)) return std::nullopt;
  const RECT& m = mi.rcMonitor;
  return std::pair{ovRect{w.left, w.top, w.right, w.bottom}, ovRect{m.left, m.top, m.right, m.bottom}};
}

std::optional<int> ovSystemFacts::notificationState() {
  QUERY_USER_NOTIFICATION_STATE state{};
  if (SHQueryUserNotificationState(&state) != S_OK) return std::nullopt;
  return int(state);
}

// The mode of the foreground window's own monitor: a game on a second monitor switches that one.
bool ovSystemFacts::dispModeChanged() {
  MONITORINFOEXW mi{};
  mi.cbSize = sizeof mi;
  // A null device name makes EnumDisplaySettingsW report on the current display device. The bh::
  // is needed because the plain name would find this member, which takes no argument.
  if (!GetMonitorInfoW(MonitorFromWindow(fg_, MONITOR_DEFAULTTONEAREST), &mi)) return bh::dispModeChanged(nullptr);
  return bh::dispModeChanged(mi.szDevice);
}

std::vector<ovMonitor> ovSystemFacts::monitors() {
  std::vector<ovMonitor> list;
  // The callback runs before EnumDisplayMonitors returns, so passing the address of a local list
  // is sound.
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

unsigned ovSystemFacts::systemDpi() {
  auto f = systemFns().getDpiForSystem;
  return f ? f() : 0;
}

unsigned ovSystemFacts::screenDpi() {
  unique_screen_dc screen;
  return screen.get() ? unsigned(GetDeviceCaps(screen.get(), LOGPIXELSX)) : 0;
}

bool dispModeChanged(const wchar_t* device) {
  return ovModeDiffers(displayMode(device, ENUM_CURRENT_SETTINGS), displayMode(device, ENUM_REGISTRY_SETTINGS));
}

ovScreenFacts& ovFacts() {
  // The pointer is loaded once, so a reset to null between the test and the use cannot matter.
  if (ovScreenFacts* f = factsStandIn) return *f;
  thread_local ovSystemFacts facts;
  return facts;
}

bool ovBlockedNow(std::optional<ovRect>* covered) { return ovBlocked(ovFacts(), covered); }

void ovSetBlocked(bool b) { ovSetBlocked(blocked, b, post); }

bool ovIsBlocked() { return blocked; }

void ovUseScreenFactsStandIn(ovScreenFacts* facts) { factsStandIn = facts; }

}  // namespace bh
