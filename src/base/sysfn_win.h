#pragma once
// Functions that older Windows versions lack, looked up once at run time, and exports of libraries
// the program loads itself (the WebView2 runtime, GDI+). Every caller keeps its fixed fallback for
// a null entry.
#include "base/win.h"

struct _MARGINS;  // MARGINS of uxtheme.h, which only the callers need

namespace bh {

// An export of a loaded library cast to its own typed signature; null when the library or the
// export is missing.
template <typename Fn>
Fn exportOf(HMODULE module, const char* name) {
  // Through void*: the export's address, typed by the caller.
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

struct systemFunctions {
  UINT(WINAPI* getDpiForWindow)(HWND);                     // user32, Windows 10 1607
  int(WINAPI* getSystemMetricsForDpi)(int, UINT);          // user32, Windows 10 1607
  UINT(WINAPI* getDpiForSystem)();                         // user32, Windows 10 1607
  LONG(WINAPI* getCurrentPackageFullName)(UINT32*, PWSTR);  // kernel32, Windows 8
  // dwmapi is no Known DLL: imported, it would be searched for beside the executable (the
  // Downloads folder) before our code runs. Loaded here from System32 only.
  HRESULT(WINAPI* dwmExtendFrameIntoClientArea)(HWND, const struct _MARGINS*);  // MARGINS (uxtheme.h)
  HRESULT(WINAPI* dwmSetWindowAttribute)(HWND, DWORD, LPCVOID, DWORD);
};

// The table, filled at the first call; user32 and kernel32 are the process's own (always
// loaded), dwmapi is loaded from System32.
const systemFunctions& systemFns();

}  // namespace bh
