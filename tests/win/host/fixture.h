#pragma once
// The whole program under Wine with the runtime stand-in: an installed copy in a private
// LOCALAPPDATA, the stand-in where the runtime search finds it, its call log, and the commands
// that make it raise page events on the program's window thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "../support.h"
#include "base/path.h"

namespace bh::test {

inline const char* kRuntimeVersion = "120.0.2210.61";

// The stand-in's log without time stamps; with them for the timing program.
struct LogLine {
  uint64_t time = 0;  // FILETIME units
  std::string text;
};
inline std::vector<LogLine> readLog(const std::string& path) {
  std::vector<LogLine> out;
  for (const std::string& l : readLines(path)) {
    std::size_t sp = l.find(' ');
    if (sp == std::string::npos) continue;
    out.push_back({std::stoull(l.substr(0, sp)), l.substr(sp + 1)});
  }
  return out;
}

// Sends a command to the control window of the stand-in in `folder`; its answer, or -1 without one.
inline LRESULT standInAt(const std::string& folder, const std::string& command) {
  HWND control = FindWindowExW(HWND_MESSAGE, nullptr, L"BhStandInControl", wide(folder).c_str());
  if (!control) return -1;
  COPYDATASTRUCT cds{};
  cds.cbData = DWORD(command.size());
  cds.lpData = const_cast<char*>(command.data());
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(control, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 10000, &result)) {
    // Said where a failure report shows it: a command that never arrived explains a later wait.
    std::fprintf(stderr, "note: the stand-in did not take \"%.80s\" (error %lu)\n", command.c_str(), GetLastError());
    return -1;
  }
  return LRESULT(result);
}

// The folders of one scenario; LOCALAPPDATA is `localFolder` when given.
struct Stage {
  ScratchDir dir{"host"};
  std::string local;
  std::string runtime = joinPath(local, std::string("Microsoft\\EdgeWebView\\Application\\") + kRuntimeVersion +
                                            "\\EBWebView\\x64");
  std::string base = joinPath(local, "Brenthollow");
  std::string exe = joinPath(base, "Brenthollow.exe");

  explicit Stage(const std::string& localFolder = {}) : local(localFolder.empty() ? dir / "local" : localFolder) {
    createFolder(runtime).value();
    createFolder(base).value();
    createFolder(dir / "pf").value();
    copyFileTo(toolPath("EmbeddedBrowserWebView.dll"), joinPath(runtime, "EmbeddedBrowserWebView.dll"));
  }
  std::string launcher() const { return fileURLOfPath(joinPath(base, "app\\index.html")); }
  void script(const std::string& text) const { writeFile(joinPath(runtime, "script.txt"), text).value(); }
  std::vector<LogLine> log() const { return readLog(joinPath(runtime, "log.txt")); }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (auto& l : log()) out.push_back(l.text);
    return out;
  }
  LRESULT standIn(const std::string& command) const { return standInAt(runtime, command); }
  bool logged(const std::string& text) const {
    for (auto& l : log())
      if (l.text == text) return true;
    return false;
  }
  // What the stand-in saw the program do that the runtime forbids inside an event handler.
  std::vector<std::string> faults() const {
    std::vector<std::string> out;
    for (auto& l : log())
      if (l.text.starts_with("fault:")) out.push_back(l.text);
    return out;
  }
  bool waitLogged(const std::string& text, int timeoutMs = 10000) const {
    return waitFor([&] { return logged(text); }, timeoutMs);
  }
  std::size_t timesLogged(const std::string& text) const {
    std::size_t n = 0;
    for (auto& l : log()) n += l.text == text;
    return n;
  }
  // For a step that logs what an earlier step logged too (a second visit to one page): waits until
  // `text` has been logged more than `before` times.
  bool waitLoggedAgain(const std::string& text, std::size_t before, int timeoutMs = 10000) const {
    return waitFor([&] { return timesLogged(text) > before; }, timeoutMs);
  }
  std::vector<std::string> env() const {
    return {"LOCALAPPDATA=" + local, "ProgramFiles=" + (dir / "pf"), "ProgramFiles(x86)=" + (dir / "pf")};
  }
};

// A started process, ended (by its own handle) if it still runs at the end of the test.
class Proc {
 public:
  Proc() = default;
  Proc(const std::string& exe, const std::string& args, const std::vector<std::string>& extraEnv) : exe_(exe) {
    if (auto child = startProcess(exe, lineFor(exe, args), withEnv(extraEnv))) {
      child_ = std::move(*child);
      started_ = std::chrono::steady_clock::now();
    }
  }
  Proc(Proc&&) = default;
  Proc& operator=(Proc&&) = default;
  ~Proc() {
    if (*this && running()) {
      TerminateProcess(child_.hProcess, 99);
      WaitForSingleObject(child_.hProcess, 5000);
    }
  }
  explicit operator bool() const { return child_.hProcess != nullptr; }
  bool running() const { return WaitForSingleObject(child_.hProcess, 0) == WAIT_TIMEOUT; }
  // Exit code after waiting, or -1 when it did not end in time (it is ended then).
  long wait(int timeoutMs) const {
    auto code = waitProcess(child_, exe_, std::chrono::milliseconds(timeoutMs));
    return code ? long(*code) : -1;
  }
  double secondsSinceStart() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  }

 private:
  std::string exe_;
  unique_process_information child_;
  std::chrono::steady_clock::time_point started_;
};

inline HWND hostWindow() { return FindWindowW(L"BrenthollowWindow", nullptr); }

}  // namespace bh::test
