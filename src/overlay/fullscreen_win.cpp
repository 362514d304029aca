#include "overlay/fullscreen_win.h"

#include <atomic>

#include <shellapi.h>

#include "host/host.h"

namespace bh {

namespace {
std::atomic<bool> blocked = false;  // one writer: the overlay thread
std::atomic<ovScreenFacts*> factsStandIn = nullptr;
std::atomic<void (*)(const std::string&)> postStandIn = nullptr;

std::optional<ovMode> displayMode(DWORD which) {
  DEVMODEW m{};
  m.dmSize = sizeof m;  // 220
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
  mi.cbSize = sizeof mi;  // 40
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

void ovSetBlocked(bool b) {
  ovSetBlocked(blocked, b, [](const std::string& text) {
    if (auto p = postStandIn.load()) p(text);
    else post(text);
  });
}

bool ovIsBlocked() { return blocked; }

void ovUseStandIns(ovScreenFacts* facts, void (*post)(const std::string&)) {
  factsStandIn = facts;
  postStandIn = post;
}

}  // namespace bh
