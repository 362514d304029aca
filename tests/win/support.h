#pragma once
// Helpers for the tests that run under Wine: where the build's programs are, running a child
// process and waiting for it, scratch folders, reading text files, bounded waits, and answering
// the program's message boxes.
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/fs_win.h"
#include "base/process_win.h"
#include "base/raii_win.h"
#include "base/win.h"

#include <shellapi.h>
#include <tlhelp32.h>

namespace bh::test {

// build/<dir>/tests, where the test programs live.
inline std::string testsDir() {
  std::string self = selfPath().value();
  return self.substr(0, self.find_last_of('\\'));
}
inline std::string toolPath(const std::string& name) { return testsDir() + "\\tools\\" + name; }
inline std::string programPath() { return testsDir() + "\\..\\Brenthollow.exe"; }

// The network share tests/win/run-layer serves, as a redirected profile would be: "\\bhfiles\profiles".
inline std::string networkShare() {
  std::string share = envVar("BH_UNC_SHARE");
  EXPECT_FALSE(share.empty()) << "BH_UNC_SHARE is not set: run the test through tests/win/run-layer";
  return share;
}

// A fresh folder under the user's temporary folder (or under `parent`), removed with its content
// at the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag, std::string parent = {}) {
    if (parent.empty()) parent = tempFolder();
    path_ = joinPath(parent, "bh-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount64()));
    createFolder(path_).value();
  }
  ~ScratchDir() { removeTree(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return joinPath(path_, name); }

  static void removeTree(const std::string& path) {
    std::wstring w = wide(path) + L'\0' + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = w.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
  }

 private:
  std::string path_;
};

// Polls until cond holds, looking every 20 ms; false once timeoutMs have passed without it.
template <typename F>
bool waitFor(F cond, int timeoutMs = 30000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return cond();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline std::string quote(const std::string& s) { return "\"" + s + "\""; }

// A command line as a user would type it: the quoted program, then `args` as written.
inline std::string lineFor(const std::string& exe, const std::string& args) {
  return quote(exe) + (args.empty() ? "" : " " + args);
}

// Starting options that set "NAME=value" variables in the child's copy of the environment.
inline RunOptions withEnv(const std::vector<std::string>& vars) {
  RunOptions options;
  for (const std::string& v : vars) {
    std::size_t eq = v.find('=');
    options.env.push_back({v.substr(0, eq), eq == std::string::npos ? std::string() : v.substr(eq + 1)});
  }
  return options;
}

struct RunResult {
  bool started = false;
  bool finished = false;
  DWORD exitCode = 0;  // DWORD(-1) when it had to be ended
  std::string error;   // why it did not start or finish
};

// Runs a ready command line with extra environment variables ("NAME=value") set for the child,
// through the program's own starter; waits up to timeoutMs and ends a child that outlives it.
inline RunResult run(const std::string& exe, const std::string& commandLine, const std::vector<std::string>& extraEnv = {},
                     DWORD timeoutMs = 30000) {
  RunResult r;
  auto child = startProcess(exe, commandLine, withEnv(extraEnv));
  if (!child) {
    r.error = child.error().text();
    return r;
  }
  r.started = true;
  auto code = waitProcess(*child, exe, std::chrono::milliseconds(timeoutMs));
  r.finished = code.has_value();
  r.exitCode = code ? DWORD(*code) : DWORD(-1);
  if (!code) r.error = code.error().text();
  return r;
}

// Starts a Windows program through a new Unix process with LANG and LC_ALL set to locale (Wine
// takes the UI language from the Unix locale at process start). Returns the file named by the last
// "NAME=path" variable, which the program writes, or "" when it could not be started.
inline std::string startWithUnixLocale(const std::string& locale, const std::string& exe, const std::vector<std::string>& env) {
  std::string cmd = "/usr/bin/env LANG=" + locale + " LC_ALL=" + locale;
  for (const auto& e : env) cmd += " " + quote(e);
  cmd += " wine " + quote(exe);
  if (!startProcess("Z:\\usr\\bin\\env", cmd)) return "";
  return env.back().substr(env.back().find('=') + 1);
}
// Waits, up to 30 s, until that file has been written and closed. Wine gives no handle for a Unix
// child, so the file is the only sign of the end: the writer holds it open without sharing until
// it is complete, so a read succeeds only then.
inline void waitUnixLocaleRun(const std::string& out) {
  if (!out.empty()) waitFor([&] { return readFile(out).has_value(); }, 30000);
}
inline void runWithUnixLocale(const std::string& locale, const std::string& exe, const std::vector<std::string>& env) {
  waitUnixLocaleRun(startWithUnixLocale(locale, exe, env));
}

// A process of the session as a snapshot saw it.
struct RunningProcess {
  DWORD pid = 0, parent = 0;
  std::string path;  // the full image path, or the bare file name when the process cannot be opened
};
// Every running process but this one. Starting a child returns only once the child exists, so a
// snapshot taken after a starter has returned (or ended) shows what it started and what of that
// is still at work.
inline std::vector<RunningProcess> runningProcesses() {
  std::vector<RunningProcess> out;
  unique_handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap || snap.get() == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap.get(), &e); more; more = Process32NextW(snap.get(), &e)) {
    if (e.th32ProcessID == GetCurrentProcessId()) continue;
    RunningProcess p{e.th32ProcessID, e.th32ParentProcessID, narrow(e.szExeFile)};
    if (unique_handle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID)); h) {
      wchar_t buf[MAX_PATH * 4];
      DWORD n = DWORD(std::size(buf));
      if (QueryFullProcessImageNameW(h.get(), 0, buf, &n)) p.path = narrow(std::wstring_view(buf, n));
    }
    out.push_back(p);
  }
  return out;
}
// The paths of running processes whose image lies in `folder` (or is that file), matched without
// regard to case.
inline std::vector<std::string> runningFrom(const std::string& folder) {
  auto lower = [](std::string s) {
    for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::string f = lower(folder);
  std::vector<std::string> out;
  for (const RunningProcess& p : runningProcesses())
    if (std::string l = lower(p.path); l == f || l.starts_with(f + "\\")) out.push_back(p.path);
  return out;
}
// The image paths of this process's running children.
inline std::vector<std::string> runningChildren() {
  std::vector<std::string> out;
  // Wine's menu builder, which Wine starts for every shortcut saved, is the system's, not ours.
  auto wineMenuBuilder = [](const std::string& path) {
    std::string name = path.substr(path.find_last_of('\\') + 1);
    for (char& c : name) c = char(tolower(static_cast<unsigned char>(c)));
    return name == "winemenubuilder.exe";
  };
  for (const RunningProcess& p : runningProcesses())
    if (p.parent == GetCurrentProcessId() && !wineMenuBuilder(p.path)) out.push_back(p.path);
  return out;
}
inline std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

inline std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  auto text = readFile(path);
  if (!text) return lines;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

inline void copyFileTo(const std::string& from, const std::string& to) {
  CopyFileW(wide(from).c_str(), wide(to).c_str(), FALSE);
}

// What a program showed in a message box.
struct SeenBox {
  std::string text;
  bool yesNo = false;     // the box offered Yes and No
  int defaultButton = 0;  // the button Enter presses (IDYES, IDNO, IDOK), 0 when none
};

// Answers every visible message box captioned "Brenthollow" that appears while it lives (in any
// process of the session): a Yes/No box with the given answer, any other box with OK. Keeps what
// each box showed.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int answer = IDYES) : answer_(answer), thread_([this] { loop(); }) {}
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  std::vector<SeenBox> boxes() {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  // Boxes of other processes give no event to wait on, so the answerer looks for them.
  void loop() {
    while (!stop_) {
      if (HWND box = FindWindowW(L"#32770", L"Brenthollow"); box && IsWindowVisible(box)) {
        wchar_t text[4096] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 4096);
        // The default button is the one with the focus when the box comes up (Wine keeps the
        // dialog template's DM_GETDEFID answer, so the focus is what both systems agree on).
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        int focused = GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui) && gui.hwndFocus &&
                              GetParent(gui.hwndFocus) == box
                          ? GetDlgCtrlID(gui.hwndFocus)
                          : 0;
        SeenBox seen{narrow(text), GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO), focused};
        {
          std::lock_guard lock(mu_);
          seen_.push_back(seen);
        }
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(seen.yesNo ? answer_ : IDOK, BN_CLICKED), 0);
        // The same box must not be counted twice: wait for it to go before looking again.
        waitFor([&] { return !IsWindow(box); }, 5000);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  int answer_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<SeenBox> seen_;
  std::thread thread_;
};

}  // namespace bh::test
