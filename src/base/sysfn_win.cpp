/*
 * Builds one table of system functions by looking up each export by name, so a Windows version
 * without one yields a null entry instead of failing to start the program.
 */
#include "base/sysfn_win.h"

namespace bh {

const systemFunctions& systemFns() {
  // A local static is initialised once, even when several threads make the first call together.
  static const systemFunctions fns = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll"), kernel32 = GetModuleHandleW(L"kernel32.dll");
    systemFunctions f{};
    f.getDpiForWindow = exportOf<decltype(f.getDpiForWindow)>(user32, "GetDpiForWindow");
    f.getSystemMetricsForDpi = exportOf<decltype(f.getSystemMetricsForDpi)>(user32, "GetSystemMetricsForDpi");
    f.getDpiForSystem = exportOf<decltype(f.getDpiForSystem)>(user32, "GetDpiForSystem");
    f.getCurrentPackageFullName = exportOf<decltype(f.getCurrentPackageFullName)>(kernel32, "GetCurrentPackageFullName");
    // This handle is never freed, which keeps the two dwmapi pointers valid.
    HMODULE dwm = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    f.dwmExtendFrameIntoClientArea = exportOf<decltype(f.dwmExtendFrameIntoClientArea)>(dwm, "DwmExtendFrameIntoClientArea");
    f.dwmSetWindowAttribute = exportOf<decltype(f.dwmSetWindowAttribute)>(dwm, "DwmSetWindowAttribute");
    return f;
  }();
  return fns;
}

}  // namespace bh
