// Bringing the game window to the front for the page's "game-front".
#include "base/win.h"
#include "voice/game.h"
#include "voice/voice_win.h"

namespace bh {

HWND gameWindow() {
  for (std::wstring_view cls : gameClasses) {
    std::wstring name(cls);
    for (HWND w = FindWindowExW(nullptr, nullptr, name.c_str(), nullptr); w;
         w = FindWindowExW(nullptr, w, name.c_str(), nullptr)) {
      if (!IsWindowVisible(w)) continue;
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (isGameExe(procExe(pid))) return w;
    }
  }
  return nullptr;
}

bool gameFront() {
  HWND w = gameWindow();
  if (!w) return false;
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  AllowSetForegroundWindow(ASFW_ANY);
  BringWindowToTop(w);
  // When the system refuses the foreground, switch as Alt+Tab would.
  if (!SetForegroundWindow(w)) SwitchToThisWindow(w, TRUE);
  return true;
}

}  // namespace bh
