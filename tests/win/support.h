#pragma once
// Helpers for the tests that run under Wine: where the build's programs are, running a child
// process and waiting for it, scratch folders, and reading text files.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/fs_win.h"
#include "base/raii_win.h"
#include "base/win.h"

#include <shellapi.h>

namespace bh::test {

// build/<dir>/tests, where the test programs live.
inline std::string testsDir() {
  std::string self = selfPath().value();
  return self.substr(0, self.find_last_of('\\'));
}
inline std::string toolPath(const std::string& name) { return testsDir() + "\\tools\\" + name; }
inline std::string programPath() { return testsDir() + "\\..\\Brenthollow.exe"; }

// A fresh folder under the user's temporary folder, removed with its content at the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    path_ = joinPath(narrow(tmp), "bh-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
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

struct RunResult {
  bool started = false;
  bool finished = false;
  DWORD exitCode = 0;
};

// Runs a command line (program path quoted by the caller as needed) with extra environment
// variables ("NAME=value") added to this process's, waits up to timeoutMs.
inline RunResult run(const std::string& exe, const std::string& commandLine, const std::vector<std::string>& extraEnv = {},
                     DWORD timeoutMs = 30000) {
  std::wstring block;
  {
    wchar_t* env = GetEnvironmentStringsW();
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
      std::wstring entry = p;
      bool replaced = false;
      for (const auto& e : extraEnv) {
        std::wstring we = wide(e);
        std::wstring name = we.substr(0, we.find(L'=') + 1);
        if (_wcsnicmp(entry.c_str(), name.c_str(), name.size()) == 0) replaced = true;
      }
      if (!replaced) block += entry + L'\0';
    }
    FreeEnvironmentStringsW(env);
  }
  for (const auto& e : extraEnv) block += wide(e) + L'\0';
  block += L'\0';
  std::wstring cmd = wide(commandLine);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  RunResult r;
  r.started = CreateProcessW(wide(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                             block.data(), nullptr, &si, &pi);
  if (!r.started) return r;
  unique_handle process(pi.hProcess), thread(pi.hThread);
  r.finished = WaitForSingleObject(process.get(), timeoutMs) == WAIT_OBJECT_0;
  if (!r.finished) TerminateProcess(process.get(), 1);
  GetExitCodeProcess(process.get(), &r.exitCode);
  return r;
}

inline std::string quote(const std::string& s) { return "\"" + s + "\""; }

// Starts a Windows program through a new Unix process with LANG and LC_ALL set to locale (Wine
// takes the UI language from the Unix locale at process start) and waits until it has written
// the file named by the last "NAME=path" variable, or 30 s.
inline void runWithUnixLocale(const std::string& locale, const std::string& exe, const std::vector<std::string>& env) {
  std::string cmd = "/usr/bin/env LANG=" + locale + " LC_ALL=" + locale;
  for (const auto& e : env) cmd += " " + quote(e);
  cmd += " wine " + quote(exe);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring line = wide(cmd);
  if (!CreateProcessW(L"Z:\\usr\\bin\\env", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  unique_handle process(pi.hProcess), thread(pi.hThread);
  std::string out = env.back().substr(env.back().find('=') + 1);
  for (int i = 0; i < 300 && !fileExists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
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

// Answers every message box captioned "Brenthollow" that appears while it lives (in any process
// of the session), pressing the given button and keeping the boxes' texts.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int button = IDOK) : button_(button), thread_([this] { loop(); }) {}
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> texts() {
    std::lock_guard lock(mu_);
    return texts_;
  }

 private:
  void loop() {
    while (!stop_) {
      if (HWND box = FindWindowW(L"#32770", L"Brenthollow")) {
        wchar_t text[4096] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 4096);
        {
          std::lock_guard lock(mu_);
          texts_.push_back(narrow(text));
        }
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), 0);
        for (int i = 0; i < 100 && IsWindow(box); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  int button_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> texts_;
  std::thread thread_;
};

}  // namespace bh::test
