// Bringing the game window to the front for the page's "game-front".
#include "base/win.h"
#include "base/window_win.h"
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
  // The game is another process's window: let that process (and no other) take the foreground
  // (learn.microsoft.com/windows/win32/api/winuser/nf-winuser-allowsetforegroundwindow), and when
  // the system still refuses, switch to it as Alt+Tab would.
  DWORD game = 0;
  GetWindowThreadProcessId(w, &game);
  if (game) AllowSetForegroundWindow(game);
  BringWindowToTop(w);
  if (!bringForward(w)) SwitchToThisWindow(w, TRUE);
  return true;
}

}  // namespace bh
