#include "base/identity.h"

#include "base/fs_win.h"
#include "base/path.h"
#include "base/win.h"

namespace bh {

std::string baseDir() {
  std::string local = envVar("LOCALAPPDATA");
  if (!local.empty()) return joinPath(local, kProduct);
  return joinPath(joinPath(joinPath(envVar("USERPROFILE"), "AppData"), "Local"), kProduct);
}

std::string installedExe() { return joinPath(baseDir(), kExeName); }

std::string appFolder() { return joinPath(baseDir(), "app"); }

std::string launcherURL() { return fileURLOfPath(joinPath(appFolder(), "index.html")); }

namespace {
std::string& chosenSetupFolder() {
  static std::string folder;
  return folder;
}

// True when this call made the folder: nobody else can have put anything in it.
bool madeNow(const std::string& path) { return CreateDirectoryW(wide(path).c_str(), nullptr) != FALSE; }
}  // namespace

std::string claimSetupFolder() {
  std::string tmp = tempFolder();
  if (!isFullPath(tmp) || !createFolder(tmp)) return {};
  std::string usual = joinPath(tmp, kSetupFolderName), chosen;
  if (madeNow(usual) || ownPlainFolder(usual)) chosen = usual;
  // Another user's folder, or a link to somewhere else: a new folder of this process's own.
  for (unsigned i = 0; chosen.empty() && i < 100; ++i) {
    std::string other = usual + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i);
    if (madeNow(other)) chosen = other;
  }
  chosenSetupFolder() = chosen;
  return chosen;
}

std::string setupFolder() { return chosenSetupFolder(); }

}  // namespace bh
