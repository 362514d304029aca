#include "base/fs_win.h"
#include "base/webfiles.h"
#include "install/install.h"

namespace bh {

std::string baseDir() {
  std::string local = envVar("LOCALAPPDATA");
  if (!local.empty()) return joinPath(local, "Brenthollow");
  return joinPath(joinPath(joinPath(envVar("USERPROFILE"), "AppData"), "Local"), "Brenthollow");
}

std::string installedExe() { return joinPath(baseDir(), "Brenthollow.exe"); }

std::expected<void, Error> writeWebTo(const std::string& folder) {
  if (auto r = createFolder(folder); !r) return r;
  for (const WebFile& f : webFiles())
    if (auto r = writeFile(joinPath(folder, f.name), f.bytes()); !r) return r;
  return {};
}

std::expected<void, Error> writeWeb() { return writeWebTo(joinPath(baseDir(), "app")); }

}  // namespace bh
