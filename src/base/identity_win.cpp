#include "base/identity.h"

#include "base/fs_win.h"
#include "base/path.h"

namespace bh {

std::string baseDir() {
  std::string local = envVar("LOCALAPPDATA");
  if (!local.empty()) return joinPath(local, kProduct);
  return joinPath(joinPath(joinPath(envVar("USERPROFILE"), "AppData"), "Local"), kProduct);
}

std::string installedExe() { return joinPath(baseDir(), kExeName); }

std::string appFolder() { return joinPath(baseDir(), "app"); }

std::string launcherURL() { return fileURLOfPath(joinPath(appFolder(), "index.html")); }

std::string setupFolder() {
  std::string tmp = tempFolder();
  return tmp.empty() ? std::string() : joinPath(tmp, kSetupFolderName);
}

}  // namespace bh
