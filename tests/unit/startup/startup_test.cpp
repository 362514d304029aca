#include "startup/startup.h"

#include <gtest/gtest.h>


namespace bh {
namespace {

// Facts of one start and a record of the actions taken.
struct Recorder : StartEnv {
  bool isPackaged = false, installedRun = true, runtime = true, installed = false;
  bool instanceTakes = false, windowComesUp = true;
  SetupOutcome setup{true, false};
  std::string nameServer, selfServer, language = "en";
  std::optional<Error> installError;
  std::optional<Error> startError;
  std::vector<std::string> log;

  bool packaged() override { return isPackaged; }
  bool runningInstalled() override { return installedRun; }
  std::string serverFromName() override { return nameServer; }
  std::string serverFromSelf() override { return selfServer; }
  bool runtimePresent() override { return runtime; }
  bool alreadyInstalled() override { return installed; }
  std::string lang() override { return language; }
  void uninstall() override { log.push_back("uninstall"); }
  SetupOutcome setupFlow(const std::string& t) override {
    log.push_back("setup " + t);
    return setup;
  }
  std::expected<bool, Error> install(bool desktop, bool autostart) override {
    log.push_back("install " + std::to_string(desktop) + std::to_string(autostart));
    if (installError) return std::unexpected(*installError);
    return !installed;
  }
  std::expected<void, Error> startInstalled(const std::string& t) override {
    log.push_back("startInstalled " + t);
    if (startError) return std::unexpected(*startError);
    return {};
  }
  void launch(const std::string& t, bool welcome) override { log.push_back("launch " + t + " " + std::to_string(welcome)); }
  int box(const std::string& text, unsigned flags) override {
    log.push_back("box " + std::to_string(flags) + " " + text);
    return 0;
  }
  void writeWeb() override { log.push_back("writeWeb"); }
  bool singleInstance(const std::string& t) override {
    log.push_back("single " + t);
    return instanceTakes;
  }
  std::string openURL(const std::string& t) override { return "L#" + t; }
  bool runWindow(const WindowSpec& s) override {
    log.push_back("window " + s.title + " " + s.address + " " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                  (s.fixed ? " fixed" : "") + (s.startHidden ? " hidden" : ""));
    return windowComesUp;
  }
  void overlayHide() override { log.push_back("overlayHide"); }
  void duckStop() override { log.push_back("duckStop"); }
};

using Log = std::vector<std::string>;
const std::string kTarget = "https://a.b/g/3/voice";
const std::string kLink = "zindrel://open/?u=https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice";

Log start(Recorder r, std::vector<std::string> args) {
  args.insert(args.begin(), "C:\\x\\Brenthollow.exe");
  EXPECT_EQ(startUp(args, r), 0);
  return r.log;
}

Log mainPath(const std::string& target, bool hidden = false) {
  return {"writeWeb", "single " + target, "window Brenthollow L#" + target + " 1280x820" + (hidden ? " hidden" : ""),
          "overlayHide", "duckStop"};
}

TEST(StartUp, InstalledCopyCommandLine) {
  Recorder r;
  EXPECT_EQ(start(r, {kLink}), mainPath(kTarget));
  EXPECT_EQ(start(r, {"--open", kTarget}), mainPath(kTarget));
  EXPECT_EQ(start(r, {"--open"}), mainPath(""));
  EXPECT_EQ(start(r, {"--Open", kTarget}), mainPath(""));
  EXPECT_EQ(start(r, {"--min"}), mainPath("", true));
  EXPECT_EQ(start(r, {kLink, "--min"}), mainPath(kTarget));
  EXPECT_EQ(start(r, {"--open", "http://a.b/g/3/voice"}), mainPath(""));
  EXPECT_EQ(start(r, {"zindrel://open/?u=" + std::string("\xff\xfe")}), mainPath(""));
  // The installed copy ignores its own file name and trailer.
  r.nameServer = "https://n.n/g/1/voice";
  r.selfServer = "https://s.s/g/1/voice";
  EXPECT_EQ(start(r, {}), mainPath(""));
}

TEST(StartUp, UninstallSwitchAnywhereUnlessPackaged) {
  Recorder r;
  for (auto args : {std::vector<std::string>{"--uninstall"}, {"a", "b", " /UNINSTALL "}, {"--UnInstall\t"}, {"--min", "--uninstall"}})
    EXPECT_EQ(start(r, args), Log{"uninstall"});
  EXPECT_EQ(start(r, {"-uninstall"}), mainPath(""));
  EXPECT_EQ(start(r, {"--uninstall-now"}), mainPath(""));
  r.isPackaged = true;
  EXPECT_EQ(start(r, {"--uninstall"}), Log{});
}

// A link handed over as "exe" "%1" by a caller that does not escape quotes can carry further
// arguments: after a link in the first place, nothing else counts.
TEST(StartUp, LinkFirstStandsAlone) {
  const struct {
    std::vector<std::string> args;
    Log want;
  } cases[] = {
      {{kLink, "--uninstall"}, mainPath(kTarget)},
      {{kLink, "/UNINSTALL"}, mainPath(kTarget)},
      {{kLink, "--min"}, mainPath(kTarget)},
      {{kLink, "--open", "https://c.d/g/1/voice", "--uninstall"}, mainPath(kTarget)},
      {{"ZINDREL://open/?u=x", "--uninstall"}, mainPath("")},  // any letter case, even a link naming nothing
      {{"--uninstall", kLink}, Log{"uninstall"}},                // a link later on is no link first
      {{"--min", kLink}, mainPath("", true)},
  };
  for (const auto& c : cases) {
    Recorder r;
    EXPECT_EQ(start(r, c.args), c.want) << c.args[0] << " " << c.args[1];
  }
  // A downloaded copy started by such a link runs its setup with the link's target and no more.
  Recorder r;
  r.installedRun = false;
  EXPECT_EQ(start(r, {kLink, "--uninstall"}), Log{"setup " + kTarget});
  EXPECT_EQ(effectiveArgs({"p", kLink, "x"}), (std::vector<std::string>{"p", kLink}));
  EXPECT_EQ(effectiveArgs({"p", "x", kLink}), (std::vector<std::string>{"p", "x", kLink}));
}

TEST(StartUp, PackagedRunsTheMainWindowWhereverItLives) {
  Recorder r;
  r.isPackaged = true;
  r.installedRun = false;
  r.nameServer = "https://n.n/g/1/voice";
  EXPECT_EQ(start(r, {kLink}), mainPath(kTarget));
}

TEST(StartUp, MainWindowFallbacks) {
  Recorder r;
  r.instanceTakes = true;
  EXPECT_EQ(start(r, {kLink}), (Log{"writeWeb", "single " + kTarget}));
  r.instanceTakes = false;
  r.windowComesUp = false;
  EXPECT_EQ(start(r, {kLink}), (Log{"writeWeb", "single " + kTarget, "window Brenthollow L#" + kTarget + " 1280x820",
                                    "launch " + kTarget + " 0", "overlayHide", "duckStop"}));
}

TEST(StartUp, DownloadedCopyPaths) {
  Recorder r;
  r.installedRun = false;
  r.nameServer = "https://n.n/g/1/voice";
  r.selfServer = "https://s.s/g/2/voice";
  // First installation with the runtime: the setup window; the file name wins over the trailer,
  // and the command line over both.
  EXPECT_EQ(start(r, {}), Log{"setup https://n.n/g/1/voice"});
  EXPECT_EQ(start(r, {kLink}), Log{"setup " + kTarget});
  r.nameServer.clear();
  EXPECT_EQ(start(r, {}), Log{"setup https://s.s/g/2/voice"});
  // Update with the runtime: silent, then hand over to the installed copy.
  r.installed = true;
  EXPECT_EQ(start(r, {}), (Log{"install 00", "startInstalled https://s.s/g/2/voice"}));
  // No runtime: install with a desktop shortcut and open the browser, welcoming a first install.
  r.runtime = false;
  EXPECT_EQ(start(r, {}), (Log{"install 10", "launch https://s.s/g/2/voice 0"}));
  r.installed = false;
  EXPECT_EQ(start(r, {}), (Log{"install 10", "launch https://s.s/g/2/voice 1"}));
}

TEST(StartUp, WhatFollowsTheSetupWindow) {
  Recorder r;
  r.installedRun = false;
  r.setup = {true, true};  // the page asked to open the installed copy
  EXPECT_EQ(start(r, {kLink}), (Log{"setup " + kTarget, "startInstalled " + kTarget}));
  EXPECT_EQ(start(r, {}), (Log{"setup ", "startInstalled "})) << "--open and the target only when there is one";
  r.setup = {true, false};  // closed without Open
  EXPECT_EQ(start(r, {kLink}), (Log{"setup " + kTarget}));
  // No window: the silent installation and the browser, welcoming a first install.
  r.setup = {false, false};
  EXPECT_EQ(start(r, {kLink}), (Log{"setup " + kTarget, "install 10", "launch " + kTarget + " 1"}));
  r.installError = Error{"create folder", "C:\\B", "Access is denied."};
  EXPECT_EQ(start(r, {kLink}), (Log{"setup " + kTarget, "install 10",
                                   "box 16 The app could not be installed in your apps folder:\n\ncreate folder C:\\B: Access is denied."}));
}

// The installed copy does not start, after the setup window or after a silent update: the
// failure box, with the system's reason.
TEST(StartUp, AnInstalledCopyThatDoesNotStartSaysWhy) {
  Recorder r;
  r.installedRun = false;
  r.startError = Error{"start", "C:\\B\\Brenthollow.exe", "The process cannot access the file because it is being used by another process."};
  const std::string box = "box 16 The app could not be installed in your apps folder:\n\nstart C:\\B\\Brenthollow.exe: The "
                          "process cannot access the file because it is being used by another process.";
  r.setup = {true, true};
  EXPECT_EQ(start(r, {kLink}), (Log{"setup " + kTarget, "startInstalled " + kTarget, box}));
  r.installed = true;
  EXPECT_EQ(start(r, {kLink}), (Log{"install 00", "startInstalled " + kTarget, box}));
}

TEST(StartUp, FailedInstallShowsTheErrorAndStartsNothing) {
  Recorder r;
  r.installedRun = false;
  r.installError = Error{"write", "C:\\B\\Brenthollow.exe.new", "Access is denied."};
  for (bool runtime : {true, false}) {
    r.runtime = runtime;
    r.installed = true;
    Log log = start(r, {});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "box 16 The app could not be installed in your apps folder:\n\nwrite C:\\B\\Brenthollow.exe.new: Access is denied.");
  }
  r.language = "de";
  EXPECT_EQ(start(r, {}).back(), "box 16 Die App konnte nicht in deinem App-Ordner installiert werden:\n\nwrite C:\\B\\Brenthollow.exe.new: Access is denied.");
}

TEST(HasArg, TrimsFoldsAndTakesTheSlashForm) {
  std::vector<std::string> args = {"prog", "x", "  /Uninstall\r\n"};
  EXPECT_TRUE(hasArg(args, "--uninstall"));
  EXPECT_FALSE(hasArg({"--uninstall"}, "--uninstall"));  // the program path itself is not an argument
  EXPECT_FALSE(hasArg({"prog", "//uninstall"}, "--uninstall"));
  EXPECT_FALSE(hasArg({"prog", "-/uninstall"}, "--uninstall"));
}

}  // namespace
}  // namespace bh
