// Start-up benchmark of the host window under Wine: time from process start to the first
// Navigate the runtime stand-in sees, for the installed program and for the floor (a program that
// only makes a window and loads the same stand-in). Runs are interleaved; prints medians and the
// ratio. Measures only; never fails on a slow machine.
//   host_bench.exe [runs] [program ...]   (the program defaults to the build's Brenthollow.exe)
// With several programs (builds before and after a change), every run starts each of them in turn,
// each followed by the floor, so all meet the same load; the median of the paired ratios (each
// start over the floor's start right after it) is the figure that load changes least.
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/fs_win.h"
#include "base/process_win.h"
#include "base/raii_win.h"
#include "base/win.h"
#include "startup/target.h"

using namespace bh;

namespace {

uint64_t now() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  return uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

// The time stamp of the first line of the stand-in's log that begins with `call`, or 0.
uint64_t firstCall(const std::string& log, const std::string& call) {
  auto text = readFile(log);
  if (!text) return 0;
  std::size_t pos = 0;
  while (pos < text->size()) {
    std::size_t end = text->find('\n', pos);
    if (end == std::string::npos) break;
    std::string line = text->substr(pos, end - pos);
    std::size_t sp = line.find(' ');
    if (sp != std::string::npos && line.compare(sp + 1, call.size(), call) == 0) return std::stoull(line.substr(0, sp));
    pos = end + 1;
  }
  return 0;
}

struct Times {
  double entry = -1, navigate = -1;  // ms from CreateProcess to the runtime's entry and to Navigate
};

// One start; the process is ended afterwards.
Times once(const std::string& exe, const std::string& args, const RunOptions& env, const std::string& log) {
  DeleteFileW(wide(log).c_str());
  uint64_t t0 = now();
  auto child = startProcess(exe, "\"" + exe + "\" " + args, env);
  if (!child) return {};
  // The stand-in's log is the only sign of progress: look for the Navigate line every 2 ms, up to 4 s.
  uint64_t t1 = 0;
  for (int i = 0; i < 2000 && !(t1 = firstCall(log, "Navigate ")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  uint64_t te = firstCall(log, "CreateWebViewEnvironmentWithOptionsInternal ");
  TerminateProcess(child->hProcess, 0);
  WaitForSingleObject(child->hProcess, 5000);
  if (!t1 || !te) return {};
  return {double(te - t0) / 10000.0, double(t1 - t0) / 10000.0};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

struct Series {
  std::string program;
  std::vector<double> host, floor, hostEntry, floorEntry, ratio;
};

int wmain(int argc, wchar_t** argv) {
  int runs = argc > 1 ? _wtoi(argv[1]) : 15;
  std::string self = selfPath().value();
  std::string tools = self.substr(0, self.find_last_of('\\'));
  std::vector<Series> series;
  auto add = [&](std::string program) { series.emplace_back().program = std::move(program); };
  for (int i = 2; i < argc; ++i) add(narrow(argv[i]));
  if (series.empty()) add(tools + "\\..\\..\\Brenthollow.exe");
  wchar_t tmp[MAX_PATH + 1];
  std::string root = joinPath(narrow(std::wstring_view(tmp, GetTempPathW(MAX_PATH + 1, tmp))), "bh-host-bench");
  std::string local = joinPath(root, "local");
  std::string runtime = joinPath(local, "Microsoft\\EdgeWebView\\Application\\120.0.2210.61\\EBWebView\\x64");
  std::string installed = joinPath(local, "Brenthollow\\Brenthollow.exe");
  (void)createFolder(runtime);
  (void)createFolder(joinPath(local, "Brenthollow"));
  std::string dll = joinPath(runtime, "EmbeddedBrowserWebView.dll");
  CopyFileW(wide(tools + "\\EmbeddedBrowserWebView.dll").c_str(), wide(dll).c_str(), FALSE);
  std::string log = joinPath(runtime, "log.txt");
  std::string launcher = fileURLOfPath(joinPath(local, "Brenthollow\\app\\index.html"));
  RunOptions env;
  env.env = {{"LOCALAPPDATA", local}};
  // The program under test is always the installed copy, so each start copies its build into place.
  auto place = [&](const Series& s) { CopyFileW(wide(s.program).c_str(), wide(installed).c_str(), FALSE); };

  for (const Series& s : series) {  // warm the file cache
    place(s);
    once(installed, "", env, log);
  }
  for (int i = 0; i < runs; ++i) {
    for (Series& s : series) {
      place(s);
      Times h = once(installed, "", env, log);
      Times f = once(tools + "\\host_floor.exe", "\"" + dll + "\" \"" + launcher + "\"", env, log);
      if (h.navigate > 0) s.host.push_back(h.navigate), s.hostEntry.push_back(h.entry);
      if (f.navigate > 0) s.floor.push_back(f.navigate), s.floorEntry.push_back(f.entry);
      if (h.navigate > 0 && f.navigate > 0) s.ratio.push_back(h.navigate / f.navigate);
    }
  }
  for (const Series& s : series) {
    WIN32_FILE_ATTRIBUTE_DATA fa{};
    GetFileAttributesExW(wide(s.program).c_str(), GetFileExInfoStandard, &fa);
    double mh = median(s.host), mf = median(s.floor);
    printf("%s (%lu bytes)\n", s.program.c_str(), fa.nFileSizeLow);
    printf("  runs %d (host %zu, floor %zu valid)\n", runs, s.host.size(), s.floor.size());
    printf("  process start to first Navigate: host median %.1f ms, floor median %.1f ms, ratio %.2f, "
           "median paired ratio %.2f\n",
           mh, mf, mf > 0 ? mh / mf : 0.0, median(s.ratio));
    printf("  of which to the runtime's entry: host %.1f ms, floor %.1f ms\n", median(s.hostEntry),
           median(s.floorEntry));
    // On a loaded machine the fastest start of each is the one the load disturbed least.
    double bh = s.host.empty() ? 0 : *std::min_element(s.host.begin(), s.host.end());
    double bf = s.floor.empty() ? 0 : *std::min_element(s.floor.begin(), s.floor.end());
    printf("  fastest: host %.1f ms, floor %.1f ms, ratio %.2f\n", bh, bf, bf > 0 ? bh / bf : 0.0);
  }
  return 0;
}
