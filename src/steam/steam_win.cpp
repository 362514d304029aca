// The Windows side of the launch-options switch, and the routing of the page's Steam requests.
#include "steam/steam_win.h"

#include "base/win.h"  // before the system headers that need its types

#include <tlhelp32.h>

#include <algorithm>
#include <thread>

#include "base/fs_win.h"
#include "base/raii_win.h"
#include "host/host.h"
#include "install/install.h"
#include "steam/steam.h"

namespace bh {

namespace {

inline void findClose(HANDLE h) { ::FindClose(h); }
using unique_find = unique_any<HANDLE, findClose, true>;

static_assert(sizeof(PROCESSENTRY32W) == 568);

Error sysError(std::string op, std::string path, DWORD code = GetLastError()) {
  return {std::move(op), std::move(path), systemMessage(code)};
}

// The program's path in double quotes, then the arguments. A Windows path holds no double quote,
// and the arguments are fixed switches, so no further quoting is needed.
std::wstring commandLine(const std::string& program, const std::string& args) {
  std::wstring cmd = L"\"" + wide(program) + L"\"";
  if (!args.empty()) cmd += L" " + wide(args);
  return cmd;
}

std::wstring folderOf(const std::string& path) {
  std::wstring w = wide(path);
  std::size_t slash = w.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : w.substr(0, slash);
}

}  // namespace

std::string winSteamSys::regStr(regRoot root, const std::string& subkey, const std::string& value) {
  wchar_t buf[1024] = {};
  DWORD size = sizeof buf;  // 2048 bytes
  HKEY hive = root == regRoot::currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  if (RegGetValueW(hive, wide(subkey).c_str(), wide(value).c_str(), RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return {};
  return narrow(std::wstring_view(buf, std::find(buf, buf + 1024, L'\0') - buf));
}

bool winSteamSys::isFile(const std::string& path) {
  DWORD a = GetFileAttributesW(wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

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
  unique_file f(CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return std::unexpected(sysError("open", path));
  while (!bytes.empty()) {
    DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30)), written = 0;
    if (!WriteFile(f.get(), bytes.data(), chunk, &written, nullptr) || written == 0)
      return std::unexpected(sysError("write", path));
    bytes.remove_prefix(written);
  }
  // On disk before a rename can put this file in the settings file's place.
  if (!FlushFileBuffers(f.get())) return std::unexpected(sysError("write", path));
  return {};
}

std::expected<void, Error> winSteamSys::replaceFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return std::unexpected(sysError("rename", to));
  return {};
}

void winSteamSys::removeFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

bool winSteamSys::steamRunning() {
  unique_file snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap || !snap.get()) return false;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e))
    if (CompareStringOrdinal(e.szExeFile, -1, L"steam.exe", -1, TRUE) == CSTR_EQUAL) return true;
  return false;
}

void winSteamSys::hidden(const std::string& program, const std::string& args) {
  // Steam's own switches are single words; the installer's runner quotes and waits.
  (void)bh::hidden(program, {args});
}

std::expected<void, Error> winSteamSys::startDetached(const std::string& program, const std::string& args) {
  std::wstring cmd = commandLine(program, args);
  std::wstring folder = folderOf(program);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(wide(program).c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi))
    return std::unexpected(sysError("start", program));
  unique_handle process(pi.hProcess), thread(pi.hThread);
  return {};
}

void winSteamSys::sleepMs(int ms) { Sleep(DWORD(ms)); }

bool steamMessage(const std::string& text) {
  static winSteamSys sys;  // stateless; lives for the process, as the tasks that use it may
  return steamRequest(text, sys, [](std::string s) { post(s); });
}

}  // namespace bh
