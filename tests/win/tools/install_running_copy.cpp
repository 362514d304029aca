// A stand-in for a running installed copy: owns a hidden top-level "BrenthollowWindow" window and
// runs until it is terminated. Wine lets a running executable be replaced by Unix rules, so the
// copy holds its own file open the way Windows holds a running image:
//   --hold          share read and delete: it can be moved aside but not replaced
//   --hold-no-move  share read only: it can be neither replaced nor moved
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
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
