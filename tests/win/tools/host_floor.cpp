// The floor for the start-up benchmark: the least a program can do to show a page in the runtime
// stand-in. One window, the runtime library loaded, environment and controller created, Navigate.
//   host_floor.exe <EmbeddedBrowserWebView.dll> <address>
#include "base/win.h"
#include "host/com_win.h"

using namespace bh;

namespace {
LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Closing the window posts WM_QUIT, which makes GetMessageW return 0 and ends the loop in wmain.
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(h, m, w, l);
}
// Handlers get their arguments as plain words; this turns one back into an interface pointer and
// takes no reference.
IUnknown* object(uintptr_t word) { return reinterpret_cast<IUnknown*>(word); }
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  com_init com(COINIT_APARTMENTTHREADED);
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BhFloor";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, L"BhFloor", L"floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                              nullptr, wc.hInstance, nullptr);
  std::wstring address = argv[2];
  // Starts null so that a getCoreWebView2 call that yields nothing skips Navigate; the window then
  // stays open without a page.
  IUnknown* webview = nullptr;
  // The handlers are made in reverse order of use, because the environment's handler passes this
  // one to createController. Both capture locals by reference, which stay alive while the loop
  // below runs.
  comHandler* controllerDone = newHandler(wv::controllerCompletedHandler, [&](uintptr_t, uintptr_t c) -> uintptr_t {
    vcall(object(c), wv::getCoreWebView2, &webview);
    if (webview) vcall(webview, wv::navigate, address.c_str());
    return S_OK;
  });
  comHandler* environmentDone = newHandler(wv::environmentCompletedHandler, [&](uintptr_t, uintptr_t e) -> uintptr_t {
    vcall(object(e), wv::createController, hwnd, reinterpret_cast<IUnknown*>(controllerDone));
    return S_OK;
  });
  HMODULE dll = LoadLibraryW(argv[1]);
  auto create = reinterpret_cast<wv::CreateEnv>(
      reinterpret_cast<void*>(GetProcAddress(dll, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (!create) return 1;
  create(true, 0, L"C:\\floor-data", nullptr, reinterpret_cast<IUnknown*>(environmentDone));
  MSG msg;
  // Above 0 stops on both WM_QUIT (0) and an error (-1). In the benchmark, host_bench terminates
  // the process instead.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
