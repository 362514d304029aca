// The Windows side of the launch-options switch, and the routing of the page's Steam requests.
#include "steam/steam_win.h"

#include "base/win.h"  // before the system headers that need its types

#include <tlhelp32.h>

#include <algorithm>
#include <thread>

#include "base/error_win.h"
#include "base/fs_win.h"
#include "base/path.h"
#include "base/process_win.h"
#include "base/raii_win.h"
#include "steam/route.h"
#include "steam/steam.h"

namespace bh {

namespace {

static_assert(sizeof(PROCESSENTRY32W) == 568);

}  // namespace

std::string winSteamSys::regStr(regRoot root, const std::string& subkey, const std::string& value) {
  wchar_t buf[1024] = {};
  DWORD size = sizeof buf;  // 2048 bytes
  HKEY hive = root == regRoot::currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  if (RegGetValueW(hive, wide(subkey).c_str(), wide(value).c_str(), RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return {};
  return narrow(std::wstring_view(buf, std::find(buf, buf + 1024, L'\0') - buf));
}

bool winSteamSys::isFile(const std::string& path) { return regularFile(path); }

std::vector<std::string> winSteamSys::subfolders(const std::string& folder) {
  std::vector<std::string> names;
  // FindFirstFile patterns know only "*" and "?", so brackets in the folder's path are literal.
  WIN32_FIND_DATAW d{};
  unique_find find(FindFirstFileExW(wide(joinPath(folder, "*")).c_str(), FindExInfoBasic, &d,
                                    FindExSearchLimitToDirectories, nullptr, 0));
  if (!find) return names;
  do {
    std::wstring_view name = d.cFileName;
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
      names.push_back(narrow(name));
  } while (FindNextFileW(find.get(), &d));
  return names;
}

std::expected<std::string, Error> winSteamSys::readFile(const std::string& path) { return bh::readFile(path); }

std::expected<void, Error> winSteamSys::writeFile(const std::string& path, std::string_view bytes) {
  // On disk before a rename can put this file in the settings file's place.
  return bh::writeFile(path, bytes, Flush::yes);
}

std::expected<void, Error> winSteamSys::replaceFile(const std::string& from, const std::string& to) {
  return moveFile(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void winSteamSys::removeFile(const std::string& path) { deleteFile(path); }

bool winSteamSys::steamRunning() {
  unique_file snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap || !snap.get()) return false;
  std::vector<procEntry> procs;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e))
    procs.push_back({narrow(e.szExeFile), e.th32ProcessID});
  DWORD own = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &own)) return false;
  return steamInSession(procs, own, [](std::uint32_t pid) -> std::optional<std::uint32_t> {
    DWORD session = 0;
    if (!ProcessIdToSessionId(pid, &session)) return std::nullopt;
    return session;
  });
}

void winSteamSys::hidden(const std::string& program, const std::string& args) {
  // Steam's own switches are single words; the installer's runner quotes and waits.
  (void)bh::hidden(program, {args}, shutdownLimit_);
}

std::expected<void, Error> winSteamSys::startDetached(const std::string& program, const std::string& args) {
  // Steam's own switches are single words; it starts in its own folder, as its shortcuts do.
  // No show-window override: a hidden start would hide Steam's first window for good, and that
  // may be a sign-in or update prompt. "-silent" already keeps its main window closed.
  auto child = startProcess(program, commandLine(program, {args}), {.folder = std::string(parentOf(program))});
  if (!child) return std::unexpected(child.error());
  return {};
}

void winSteamSys::sleepMs(int ms) { Sleep(DWORD(ms)); }

FeatureRoute& steamPageRoute() {
  static winSteamSys sys;  // stateless; lives for the process, as the tasks that use it may
  static steamRoute route(sys);
  return route;
}

}  // namespace bh
