#include "overlay/fullscreen_win.h"

#include <atomic>

#include <shellapi.h>

#include "host/host.h"
#include "overlay/overlay_testing.h"

namespace bh {

// The portable decision compares the system's notification state with its own copy.
static_assert(kQunsRunningD3DFullScreen == QUNS_RUNNING_D3D_FULL_SCREEN);
// The system reads these structures by their documented sizes.
static_assert(sizeof(DEVMODEW) == 220);
static_assert(sizeof(MONITORINFO) == 40);

namespace {
std::atomic<bool> blocked = false;  // one writer: the overlay thread
std::atomic<ovScreenFacts*> factsStandIn = nullptr;

std::optional<ovMode> displayMode(DWORD which) {
  DEVMODEW m{};
  m.dmSize = sizeof m;
  if (!EnumDisplaySettingsW(nullptr, which, &m)) return std::nullopt;
  return ovMode{m.dmPelsWidth, m.dmPelsHeight, m.dmDisplayFrequency};
}
}  // namespace

bool ovSystemFacts::hasForeground() {
  fg_ = GetForegroundWindow();
  return fg_ != nullptr;
}

DWORD fgProc(HWND window) {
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

bool ovSystemFacts::dispModeChanged() { return bh::dispModeChanged(); }

bool dispModeChanged() { return ovModeDiffers(displayMode(ENUM_CURRENT_SETTINGS), displayMode(ENUM_REGISTRY_SETTINGS)); }

bool ovBlockedNow() {
  if (ovScreenFacts* f = factsStandIn) return ovBlocked(*f);
  ovSystemFacts facts;
  return ovBlocked(facts);
}

void ovSetBlocked(bool b) { ovSetBlocked(blocked, b, post); }

bool ovIsBlocked() { return blocked; }

void ovUseScreenFactsStandIn(ovScreenFacts* facts) { factsStandIn = facts; }

}  // namespace bh
