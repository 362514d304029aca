// The installation: the executable, the carried web files, the registry entries and shortcuts.
#include <algorithm>
#include <vector>

#include "base/error_win.h"
#include "base/fs_win.h"
#include "base/identity.h"
#include "base/process_win.h"
#include "base/raii_win.h"
#include "base/text.h"
#include "base/webfiles.h"
#include "base/win.h"
#include "install/install.h"
#include "install/plan.h"
#include "install/verify_win.h"

namespace bh {

namespace {

struct WinPlaceFs : PlaceFs {
  bool exists(const std::string& path) override { return fileExists(path); }
  std::expected<void, Error> move(const std::string& from, const std::string& to, bool replace) override {
    return moveFile(from, to, replace ? MOVEFILE_REPLACE_EXISTING : 0);
  }
  void remove(const std::string& path) override { deleteFile(path); }
  void pause(std::chrono::milliseconds ms) override { Sleep(DWORD(ms.count())); }
};

}  // namespace

std::expected<void, Error> writeWebTo(const std::string& folder) {
  if (auto r = createFolder(folder); !r) return r;
  for (const WebFile& f : webFiles())
    if (auto r = refreshFile(joinPath(folder, f.name), f.bytes()); !r) return r;
  return {};
}

std::expected<void, Error> writeWeb() { return writeWebTo(appFolder()); }

std::expected<void, Error> copySelf(const std::string& dest) {
  auto self = selfPath();
  if (!self) return std::unexpected(self.error());
  if (sameFile(*self, dest)) return {};
  auto bytes = readFile(*self);
  if (!bytes) return std::unexpected(bytes.error());
  // On disk before the rename: a power cut after it must never leave an empty or zero-filled
  // executable where the working one was.
  if (auto r = writeFile(dest + ".new", *bytes, Flush::yes); !r) return r;
  WinPlaceFs fs;
  return putInPlace(fs, dest);
}

namespace {

// How long running copies get to quit the clean way (their audio put back, their overlay and
// tray icon gone) before what is left is terminated.
constexpr DWORD kCleanQuitMs = 3000;

// Every other process of this user with a host window, each with its first window.
std::vector<std::pair<unique_handle, HWND>> otherInstances() {
  const DWORD self = GetCurrentProcessId();
  std::vector<std::pair<unique_handle, HWND>> found;
  std::vector<DWORD> seen;
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, kWindowClass, nullptr)) != nullptr;) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == 0 || pid == self || std::find(seen.begin(), seen.end(), pid) != seen.end()) continue;
    seen.push_back(pid);
    unique_handle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
    if (process) found.emplace_back(std::move(process), w);  // another user's, for example: left alone
  }
  return found;
}

// Asks each running copy to quit and waits, within one time limit for all, until they have.
void askToQuit() {
  UINT quit = RegisterWindowMessageW(kQuitMessage);
  auto running = otherInstances();
  for (auto& [process, window] : running) PostMessageW(window, quit, 0, 0);
  const ULONGLONG end = GetTickCount64() + kCleanQuitMs;
  for (auto& [process, window] : running) {
    ULONGLONG now = GetTickCount64();
    if (now >= end || WaitForSingleObject(process.get(), DWORD(end - now)) == WAIT_TIMEOUT) return;
  }
}

}  // namespace

void closeOldInstances() {
  askToQuit();
  for (int pass = 0; pass < 4; ++pass) {
    auto left = otherInstances();
    if (left.empty()) return;
    for (auto& [process, window] : left) TerminateProcess(process.get(), 0);
    // Give the terminated processes time to go before looking again.
    for (auto& [process, window] : left) WaitForSingleObject(process.get(), 400);
  }
}

std::expected<bool, Error> install(bool desktop, bool autostart) {
  const std::string folder = baseDir();
  const std::string exe = installedExe();
  const bool fresh = !fileExists(exe);
  // Without LOCALAPPDATA and USERPROFILE the folder would be relative to wherever this started.
  if (!isFullPath(folder))
    return std::unexpected(Error{"find installation folder", folder, "LOCALAPPDATA and USERPROFILE are not set"});
  if (auto r = createFolder(folder); !r) return std::unexpected(r.error());
  deleteFile(exe + ".old");
  if (auto r = copySelf(exe); !r) return std::unexpected(r.error());
  closeOldInstances();
  if (auto r = writeWeb(); !r) return std::unexpected(r.error());
  // Registry entries and shortcuts. A hung tool is ended at its limit and the installation
  // reported as failed, so the user sees it (and may try again) instead of waiting on nothing.
  // A tool that fails, is missing or is blocked is no error by itself: what it was to make is
  // read back below, and made in process where it is missing.
  for (const Child& c : installChildren(exe, folder, desktop, autostart, BH_MAKER_URL))
    if (auto r = hidden(c.program, c.args, c.limit()); !r && overdue(r.error())) return std::unexpected(r.error());
  std::vector<Error> missing = completeInstallation(exe, folder, desktop, autostart, BH_MAKER_URL);
  const std::string old = oldProductFolder(folder);
  if (old != folder && cmdSafeFolder(old) && folderExists(old)) (void)startDetachedCmd(rmdirCommand(old));
  if (!missing.empty()) return std::unexpected(missingError("finish the installation, still missing", missing));
  return fresh;
}

}  // namespace bh
