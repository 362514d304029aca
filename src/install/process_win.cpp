/*
 * Finds a program, starts it, then either waits for its exit code or lets it run on. hidden,
 * startDetachedCmd and startProgram take the same path: findProgram resolves the name, a command
 * line is built for the result, and spawn creates the process. reg and powershell go through
 * hidden, so they block until the child ends. A failed step comes back as an Error that names the
 * step and the program.
 */
#include "install/process_win.h"

#include "base/fs_win.h"
#include "base/raii_win.h"
#include "base/win.h"
#include "install/install.h"
#include "install/plan.h"

namespace bh {

namespace {

std::string systemFolder() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  // The call returns 0 on failure and the size it needs when the buffer is too small; both give an
  // empty string.
  return n && n < MAX_PATH ? narrow(std::wstring_view(buf, n)) : std::string();
}

// Creates the process and hands back its handle (the thread's is closed at once).
std::expected<unique_handle, Error> spawn(const std::string& program, const std::optional<std::string>& line,
                                          DWORD flags, bool hide, const std::string& folder = {}) {
  // The line is empty when the arguments could not be quoted; testing it here lets callers pass
  // the builder's result straight in.
  if (!line) return std::unexpected(Error{"start", program, "its arguments cannot be written on a command line"});
  std::wstring exe = wide(program), cmd = wide(*line), cwd = wide(folder);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (hide) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets cmd's own buffer. No handles are
  // inherited, and an empty folder means the child starts in this process's current one.
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      folder.empty() ? nullptr : cwd.c_str(), &si, &pi))
    return std::unexpected(Error{"start", program, systemMessage(GetLastError())});
  unique_handle thread(pi.hThread);
  return unique_handle(pi.hProcess);
}

}  // namespace

bool regularFile(const std::string& path) {
  DWORD a = GetFileAttributesW(wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::expected<std::string, Error> findProgram(const std::string& name) {
  // A name with a folder or drive is not checked here; if it does not exist, spawn reports it.
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  // Any dot counts as an extension: "reg" becomes "reg.exe", but "tool.v2" stays as it is.
  std::string file = name.find('.') == std::string::npos ? name + ".exe" : name;
  std::vector<std::string> folders = searchFolders(envVar("PATH"));
  if (std::string sys = systemFolder(); !sys.empty()) folders.push_back(sys);
  for (const std::string& folder : folders)
    if (std::string path = winJoin(folder, file); regularFile(path)) return path;
  return std::unexpected(Error{"find", file, "not found in the folders of PATH or the system folder"});
}

std::expected<void, Error> hidden(const std::string& program, const std::vector<std::string>& args) {
  auto exe = findProgram(program);
  if (!exe) return std::unexpected(exe.error());
  auto started = spawn(*exe, commandLine(*exe, args), CREATE_NO_WINDOW, true);
  if (!started) return std::unexpected(started.error());
  WaitForSingleObject(started->get(), INFINITE);
  DWORD code = 0;
  // Read only after the wait, since a process still running reports 259 as its code.
  if (!GetExitCodeProcess(started->get(), &code))
    return std::unexpected(Error{"run", *exe, systemMessage(GetLastError())});
  // Any code but zero is an error, so a caller that expects one, such as deleting an absent key,
  // must allow for it.
  if (code != 0) return std::unexpected(Error{"run", *exe, "ended with exit code " + std::to_string(code)});
  return {};
}

std::expected<void, Error> reg(const std::vector<std::string>& args) { return hidden("reg.exe", args); }

std::expected<void, Error> powershell(const std::string& script) {
  return hidden("powershell.exe", powershellArgs(script));
}

std::expected<void, Error> startDetachedCmd(const std::string& text) {
  auto exe = findProgram("cmd.exe");
  if (!exe) return std::unexpected(exe.error());
  // If the system folder cannot be found, the child starts in the current folder instead.
  auto started = spawn(*exe, cmdCommandLine(*exe, text), CREATE_NO_WINDOW | DETACHED_PROCESS, true, systemFolder());
  if (!started) return std::unexpected(started.error());
  return {};
}

std::expected<void, Error> startProgram(const std::string& program, const Args& args) {
  auto exe = findProgram(program);
  if (!exe) return std::unexpected(exe.error());
  // Dropping the returned handle does not end the program; it runs on by itself, and its exit code
  // is never seen.
  auto started = spawn(*exe, commandLine(*exe, args), 0, false);
  if (!started) return std::unexpected(started.error());
  return {};
}

}  // namespace bh
