// Stands in for a game: a top-level window of a given class owned by a process the test names like
// a game. The game-focus tests want it shown, minimised or hidden; the overlay's full-screen test
// wants a borderless window covering the primary monitor in the foreground ("cover"), and one
// that also makes itself topmost once it is in front ("topmost"), as some games do.
//   game_window.exe CLASS shown|min|hidden|cover|topmost READY_EVENT [TITLE]
// Signals the named event once the window is up (in front, for "cover"), then runs until its
// window is closed or the process is ended. TITLE defaults to "game".
#include <string>

#include "base/win.h"

namespace {
LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, m, wp, lp);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  const std::wstring mode = argv[2];
  const wchar_t* title = argc > 4 ? argv[4] : L"game";
  const bool topmost = mode == L"topmost";
  const bool cover = mode == L"cover" || topmost;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = argv[1];
  if (!RegisterClassW(&wc)) return 3;
  HWND w = cover ? CreateWindowExW(0, argv[1], title, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                   GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr)
                 : CreateWindowExW(0, argv[1], title, WS_OVERLAPPEDWINDOW, 100, 100, 320, 240, nullptr, nullptr,
                                   wc.hInstance, nullptr);
  if (!w) return 4;
  if (cover) {
    ShowWindow(w, SW_SHOW);
    SetForegroundWindow(w);
    if (topmost) SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else if (mode == L"shown") {
    ShowWindow(w, SW_SHOWNORMAL);
  } else if (mode == L"min") {
    ShowWindow(w, SW_SHOWMINIMIZED);
  }
  if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3])) {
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
