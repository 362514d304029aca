// A stand-in for a running installed copy: owns a hidden top-level "BrenthollowWindow" window and
// runs until it is asked to quit (the program's registered quit message: exit code 7) or is
// terminated. Wine lets a running executable be replaced by Unix rules, so the copy holds its own
// file open the way Windows holds a running image:
//   --hold          share read and delete: it can be moved aside but not replaced
//   --hold-no-move  share read only: it can be neither replaced nor moved
//   --deaf          ignores the quit message (a copy too old to know it, or busy)
//   --hang          also holds the instance mutex, then stops answering messages altogether
#include <string_view>

#include "base/raii_win.h"
#include "base/win.h"

int wmain(int argc, wchar_t** argv) {
  std::wstring_view mode = argc > 1 ? argv[1] : L"";
  bh::unique_file self;
  if (mode == L"--hold" || mode == L"--hold-no-move") {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD share = FILE_SHARE_READ | (mode == L"--hold" ? FILE_SHARE_DELETE : 0);
    self.reset(CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!self) return 2;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BrenthollowWindow";
  if (!RegisterClassW(&wc)) return 3;
  bh::unique_hwnd window(CreateWindowExW(0, wc.lpszClassName, L"Brenthollow", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                         nullptr, nullptr, wc.hInstance, nullptr));
  if (!window) return 4;
  if (mode == L"--hang") {
    bh::unique_handle mutex(CreateMutexW(nullptr, FALSE, L"Local\\Brenthollow.Single"));
    Sleep(INFINITE);
  }
  const UINT quit = RegisterWindowMessageW(L"Brenthollow.Quit");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == quit && mode != L"--deaf") return 7;
    DispatchMessageW(&msg);
  }
  return 0;
}
