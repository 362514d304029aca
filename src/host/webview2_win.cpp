/*
 * Searches three install roots for version folders that really hold the runtime library and
 * returns the path with the highest version, or an empty string when none is found.
 */
#include <algorithm>
#include <vector>

#include "base/fs_win.h"
#include "base/raii_win.h"
#include "host/host.h"
#include "host/webview2.h"

namespace bh {

std::string webview2Dll() {
  std::vector<std::string> found;
  for (const char* var : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
    std::string root = envVar(var);
    if (root.empty()) continue;
    std::string app = joinPath(root, "Microsoft\\EdgeWebView\\Application");
    WIN32_FIND_DATAW fd;
    unique_find find(FindFirstFileW(wide(joinPath(app, "*")).c_str(), &fd));
    if (!find) continue;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::string dll = joinPath(joinPath(app, narrow(name)), "EBWebView\\x64\\EmbeddedBrowserWebView.dll");
      if (regularFile(dll)) found.push_back(dll);
    } while (FindNextFileW(find.get(), &fd));
  }
  if (found.empty()) return {};
  // Swapped arguments put the highest version first, by number, so 100 beats 99. Equal versions
  // keep the order of the roots, so a Program Files copy wins over one in LOCALAPPDATA.
  std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) { return verLess(b, a); });
  return found.front();
}

}  // namespace bh
