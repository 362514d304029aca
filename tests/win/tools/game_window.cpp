// Stands in for a game in the game-focus tests: a top-level window of a given class, shown,
// minimised or hidden, owned by a process whose executable the test names like a game.
//   game_window.exe CLASS shown|min|hidden READY_EVENT
// Signals the named event once the window exists, then runs until it is ended.
#include "base/win.h"

namespace {
LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, m, wp, lp);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = argv[1];
  if (!RegisterClassW(&wc)) return 3;
  HWND w = CreateWindowExW(0, argv[1], L"game", WS_OVERLAPPEDWINDOW, 100, 100, 320, 240, nullptr, nullptr,
                           wc.hInstance, nullptr);
  if (!w) return 4;
  std::wstring mode = argv[2];
  if (mode == L"shown") ShowWindow(w, SW_SHOWNORMAL);
  else if (mode == L"min") ShowWindow(w, SW_SHOWMINIMIZED);
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
  if (ready) {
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
