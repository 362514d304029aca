// The key monitor's Windows side: key states, key names and the sleep between polls.
#include <thread>

#include "base/raii_win.h"
#include "base/win.h"
#include "base/messages.h"
#include "host/host.h"
#include "voice/hotkeys.h"
#include "voice/voice_win.h"

namespace bh {

// A timer that keeps to the millisecond without raising the system's timer resolution for
// everyone (Windows 10 1803 and later); mingw-w64's headers lack it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// The portable monitor's copies of the virtual-key codes it treats specially.
static_assert(keyEscape == VK_ESCAPE);
static_assert(keySidedFirst == VK_LSHIFT && keySidedLast == VK_RMENU);
static_assert(keyMouse3 == VK_MBUTTON && keyMouse4 == VK_XBUTTON1 && keyMouse5 == VK_XBUTTON2);

winKeys::winKeys()
    : timer_(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS)) {}

bool winKeys::down(int code) { return (GetAsyncKeyState(code) & 0x8000) != 0; }

std::string winKeys::name(int code) { return keyName(code); }

bool winKeys::foregroundIsOurs() { return mainWindowInFront(); }

// Sleep alone rounds 10 ms up to the system tick (15.6 ms by default); the high-resolution timer
// keeps the poll intervals. Older systems fall back to Sleep.
void winKeys::sleep(int ms) {
  if (timer_) {
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // relative, in 100 ns units
    if (SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) &&
        WaitForSingleObject(timer_.get(), INFINITE) == WAIT_OBJECT_0)
      return;
  }
  Sleep(static_cast<DWORD>(ms));
}

bool winKeys::foregroundElevated() {
  HWND front = GetForegroundWindow();
  if (front != front_) {
    front_ = front;
    frontElevated_ = windowElevated(front);
  }
  return frontElevated_;
}

void winKeys::tellKeysBlocked() { trayNotice(tr("n-keys")); }

// UIPI: https://learn.microsoft.com/windows/win32/winmsg/user-interface-privilege-isolation
// (GetAsyncKeyState reads nothing while a higher-integrity window has the focus.)
bool windowElevated(HWND window) {
  if (!window) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == 0 || pid == GetCurrentProcessId()) return false;
  unique_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  unique_handle token;
  {
    HANDLE t = nullptr;
    if (!OpenProcessToken(process.get(), TOKEN_QUERY, &t)) return GetLastError() == ERROR_ACCESS_DENIED;
    token.reset(t);
  }
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return false;
  return elevation.TokenIsElevated != 0;
}

std::string keyName(int code) {
  if (auto mouse = mouseKeyName(code); !mouse.empty()) return std::string(mouse);
  LONG param = static_cast<LONG>(MapVirtualKeyW(static_cast<UINT>(code), MAPVK_VK_TO_VSC) << 16);
  if (extendedKey(code)) param |= KF_EXTENDED << 16;  // the KF_ flags are bits of the high word
  wchar_t buf[64];
  int n = GetKeyNameTextW(param, buf, 64);
  if (n <= 0) return unnamedKey(code);
  return narrow(std::wstring_view(buf, static_cast<std::size_t>(n)));
}

keyShared& hkShared() {
  // Never destroyed: the monitor reads it until the process ends.
  static keyShared& shared = *new keyShared;
  return shared;
}

void hkLaunch() {
  // The monitor runs until the process ends.
  std::thread([] {
    winKeys keys;
    hkLoop(hkShared(), keys, [](std::string text) { post(text); });
  }).detach();
}

}  // namespace bh
