// Stands in for a game holding the screen in the overlay's full-screen tests: a borderless window
// that covers the primary monitor and takes the foreground.
//   overlay_fullscreen.exe READY_EVENT
// Signals the named event once the window is shown in front, then runs until its window is closed.
#include "base/win.h"

namespace {
LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, m, wp, lp);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"OverlayTestGame";
  if (!RegisterClassW(&wc)) return 3;
  HWND w = CreateWindowExW(0, wc.lpszClassName, L"game", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr);
  if (!w) return 4;
  ShowWindow(w, SW_SHOW);
  SetForegroundWindow(w);
  if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1])) {
    SetEvent(ready);
    CloseHandle(ready);
  }
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
