#include "base/fs_win.h"
#include "base/raii_win.h"
#include "base/text.h"
#include "base/webfiles.h"
#include "base/win.h"
#include "install/install.h"
#include "install/plan.h"
#include "install/process_win.h"

namespace bh {

namespace {

Error sysError(std::string op, std::string path, DWORD code = GetLastError()) {
  return {std::move(op), std::move(path), systemMessage(code)};
}

bool folderExists(const std::string& path) {
  DWORD a = GetFileAttributesW(wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool moveFile(const std::string& from, const std::string& to, DWORD flags = 0) {
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(), flags);
}

void deleteFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

}  // namespace

std::string baseDir() {
  std::string local = envVar("LOCALAPPDATA");
  if (!local.empty()) return joinPath(local, "Brenthollow");
  return joinPath(joinPath(joinPath(envVar("USERPROFILE"), "AppData"), "Local"), "Brenthollow");
}

std::string installedExe() { return joinPath(baseDir(), kExeName); }

std::expected<void, Error> writeWebTo(const std::string& folder) {
  if (auto r = createFolder(folder); !r) return r;
  for (const WebFile& f : webFiles())
    if (auto r = writeFile(joinPath(folder, f.name), f.bytes()); !r) return r;
  return {};
}

std::expected<void, Error> writeWeb() { return writeWebTo(joinPath(baseDir(), "app")); }

std::expected<void, Error> copySelf(const std::string& dest) {
  auto self = selfPath();
  if (!self) return std::unexpected(self.error());
  if (equalFold(cleanPath(*self), cleanPath(dest))) return {};
  auto bytes = readFile(*self);
  if (!bytes) return std::unexpected(bytes.error());
  const std::string fresh = dest + ".new", old = dest + ".old";
  if (auto r = writeFile(fresh, *bytes); !r) return r;
  if (moveFile(fresh, dest, MOVEFILE_REPLACE_EXISTING)) return {};
  // A running executable cannot be replaced, but it can be moved aside.
  Error replaceError = sysError("replace", dest);
  deleteFile(old);
  if (!moveFile(dest, old)) {
    deleteFile(fresh);
    return std::unexpected(replaceError);
  }
  if (!moveFile(fresh, dest)) return std::unexpected(sysError("rename", fresh));
  return {};
}

void closeOldInstances() {
  const DWORD self = GetCurrentProcessId();
  for (int pass = 0; pass < 4; ++pass) {
    bool opened = false;
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"BrenthollowWindow", nullptr)) != nullptr;) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == 0 || pid == self) continue;
      unique_handle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
      if (!process) continue;  // another user's, for example: left alone
      opened = true;
      TerminateProcess(process.get(), 0);
    }
    if (!opened) return;
    // Give the terminated processes time to go before looking again.
    Sleep(400);
  }
}

std::expected<bool, Error> install(bool desktop, bool autostart) {
  const std::string folder = baseDir();
  const std::string exe = joinPath(folder, kExeName);
  const bool fresh = !fileExists(exe);
  // Without LOCALAPPDATA and USERPROFILE the folder would be relative to wherever this started.
  if (!isFullPath(folder))
    return std::unexpected(Error{"find installation folder", folder, "LOCALAPPDATA and USERPROFILE are not set"});
  if (auto r = createFolder(folder); !r) return std::unexpected(r.error());
  deleteFile(exe + ".old");
  if (auto r = copySelf(exe); !r) return std::unexpected(r.error());
  closeOldInstances();
  if (auto r = writeWeb(); !r) return std::unexpected(r.error());
  // Registry entries and shortcuts: a failing tool only leaves its entry missing.
  for (const Child& c : installChildren(exe, folder, desktop, autostart, BH_MAKER_URL)) (void)hidden(c.program, c.args);
  const std::string old = oldProductFolder(folder);
  if (old != folder && cmdSafeFolder(old) && folderExists(old)) (void)startDetachedCmd(rmdirCommand(old));
  return fresh;
}

}  // namespace bh
