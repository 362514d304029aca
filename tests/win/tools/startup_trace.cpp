// The program's start-up with its real facts (command line, own path and file, installed copy,
// runtime search) but recorded actions: each action appends one line to the file named by
// BH_TRACE, so the tests see which path a start took without any switch in the shipped program.
// BH_TRACE_INSTALL=fail makes install fail; BH_TRACE_WINDOW=fail makes the window not come up;
// BH_TRACE_INSTANCE=taken makes a running instance take the request; BH_TRACE_START=real starts
// the installed copy for real after recording it.
#include <cstdio>

#include "base/fs_win.h"
#include "base/win.h"
#include "startup/startup_win.h"

namespace {

class TraceEnv : public bh::WinStartEnv {
 public:
  void uninstall() override { line("uninstall"); }
  bh::SetupOutcome setupFlow(const std::string& t) override {
    line("setupFlow " + t);
    return {true, false};
  }
  std::expected<bool, bh::Error> install(bool desktop, bool autostart) override {
    line("install desktop=" + flag(desktop) + " autostart=" + flag(autostart));
    if (bh::envVar("BH_TRACE_INSTALL") == "fail") return std::unexpected(bh::Error{"write", "C:\\x\\y", "Access is denied."});
    return true;
  }
  std::expected<void, bh::Error> startInstalled(const std::string& t) override {
    line("startInstalled " + t);
    if (bh::envVar("BH_TRACE_START") == "real") return WinStartEnv::startInstalled(t);
    return {};
  }
  void launch(const std::string& t, bool welcome) override { line("launch " + t + " welcome=" + flag(welcome)); }
  int box(const std::string& text, unsigned flags) override {
    line("box " + std::to_string(flags) + " " + text);
    return 1;
  }
  void writeWeb() override { line("writeWeb"); }
  bool singleInstance(const std::string& t) override {
    line("singleInstance " + t);
    return bh::envVar("BH_TRACE_INSTANCE") == "taken";
  }
  bool runWindow(const bh::WindowSpec& s) override {
    line("runWindow " + s.title + " " + s.address + " " + std::to_string(s.width) + "x" + std::to_string(s.height) +
         " fixed=" + flag(s.fixed) + " hidden=" + flag(s.startHidden));
    return bh::envVar("BH_TRACE_WINDOW") != "fail";
  }
  void overlayHide() override { line("overlayHide"); }
  void duckStop() override { line("duckStop"); }

 private:
  static std::string flag(bool b) { return b ? "1" : "0"; }
  static void line(const std::string& text) {
    std::string path = bh::envVar("BH_TRACE");
    if (path.empty()) return;
    // Line feeds inside a text are shown as "\n" so that one action stays one line.
    std::string escaped;
    for (char c : text) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    FILE* f = _wfopen(bh::wide(path).c_str(), L"ab");
    if (!f) return;
    std::fputs((escaped + "\n").c_str(), f);
    std::fclose(f);
  }
};

}  // namespace

int wmain() {
  TraceEnv env;
  return bh::startUp(bh::commandLineArgs(), env);
}
