// Child programs under Wine: arguments reach a real program unchanged, a planted tool in the
// current folder is never run, exit codes count, and cmd.exe carries out its text as written.
#include "base/process_win.h"
#include "fixture.h"
#include "install/plan.h"

namespace bh::test {
namespace {

std::expected<void, Error> reg(const Args& args) { return hidden("reg.exe", args); }
std::expected<void, Error> powershell(const std::string& script) { return hidden("powershell.exe", powershellArgs(script)); }

using Process = InstallTest;

const std::vector<std::string> kPayloads = {
    "", " ", "two words", "tab\there", "\"", "a\"b", "\\", "a\\", "a b\\", "a b\\\\", "\\\"", "\" & calc & \"",
    "\\\" --evil \\\"", "--x=\"y z\"", "\"C:\\q\\\" ,0", "%1", "^&|<>()", "O'Brien", "é ünï 字", "trailing ",
};

TEST_F(Process, SystemSplitterGivesBackEveryArgument) {
  auto line = commandLine("C:\\Program Files\\t.exe", kPayloads);
  ASSERT_TRUE(line);
  int argc = 0;
  unique_hlocal mem(reinterpret_cast<HLOCAL>(CommandLineToArgvW(wide(*line).c_str(), &argc)));
  auto argv = reinterpret_cast<wchar_t**>(mem.get());
  ASSERT_EQ(argc, int(kPayloads.size()) + 1) << *line;
  EXPECT_EQ(narrow(argv[0]), "C:\\Program Files\\t.exe");
  for (std::size_t i = 0; i < kPayloads.size(); ++i) EXPECT_EQ(narrow(argv[i + 1]), kPayloads[i]) << i;
}

TEST_F(Process, HiddenChildReceivesItsArgumentsExactly) {
  ASSERT_TRUE(hidden("powershell.exe", kPayloads));
  auto c = calls();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]["args"], kPayloads) << c[0]["cmdline"];
  EXPECT_TRUE(equalFoldTail(c[0]["exe"], systemPowershell->path())) << "the system's, before the one on PATH";
}

TEST_F(Process, ExitCodesAndMissingProgramsAreErrors) {
  exitVar.set("3");
  auto r = powershell("exit 3");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().op, "run");
  EXPECT_NE(r.error().text().find("exit code 3"), std::string::npos) << r.error().text();
  exitVar.set(std::nullopt);
  r = hidden("no-such-tool", {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().op, "find");
  EXPECT_TRUE(reg({"query", R"(HKCU\Software)"}));
  EXPECT_FALSE(reg({"query", R"(HKCU\Software\No\Such\Key)"}));
}

TEST_F(Process, ToolsPlantedInTheCurrentFolderAreNotRun) {
  std::string here = dir / "Downloads";
  placeRecorder(joinPath(here, "reg.exe"));
  placeRecorder(joinPath(here, "cmd.exe"));
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  SetCurrentDirectoryW(wide(here).c_str());
  EXPECT_TRUE(reg({"query", R"(HKCU\Software)"}));
  // The real cmd.exe leaves a folder behind; a planted copy would record its run instead.
  std::string ran = dir / "ran";
  EXPECT_TRUE(startDetachedCmd("mkdir \"" + ran + "\""));
  SetCurrentDirectoryW(before);
  EXPECT_TRUE(waitFor([&] { return fileExists(ran); })) << "the system's cmd.exe did not run";
  EXPECT_TRUE(calls().empty()) << calls()[0].dump();
  // An unset or relative PATH leaves the system folder.
  EnvVar noPath{"PATH", std::nullopt};
  EXPECT_TRUE(reg({"query", R"(HKCU\Software)"}));
}

TEST_F(Process, DetachedCmdCarriesOutItsTextAsWritten) {
  std::string a = dir / "a b & c", b = dir / "O'Brien (1)";
  ASSERT_TRUE(startDetachedCmd("mkdir \"" + a + "\" & mkdir \"" + b + "\""));
  EXPECT_TRUE(waitFor([&] { return fileExists(a) && fileExists(b); }));
  EXPECT_FALSE(fileExists(dir / "a b "));
}

// The starter's environment changes reach the child, and a child that outlives its wait is ended
// and reported.
TEST_F(Process, EnvironmentChangesAndABoundedWait) {
  auto cmd = findProgram("cmd.exe");
  ASSERT_TRUE(cmd);
  auto child = startProcess(*cmd, cmdCommandLine(*cmd, "exit %BH_CHILD_CODE%"),
                            {.hide = true, .env = {{"BH_CHILD_CODE", "7"}, {"PATH", std::nullopt}}});
  ASSERT_TRUE(child);
  EXPECT_EQ(waitProcess(*child, *cmd, std::chrono::seconds(30)), 7ul);

  auto slow = startProcess(*cmd, cmdCommandLine(*cmd, "ping -n 60 127.0.0.1 >nul"), {.hide = true});
  ASSERT_TRUE(slow);
  auto waited = waitProcess(*slow, *cmd, std::chrono::milliseconds(300));
  ASSERT_FALSE(waited);
  EXPECT_NE(waited.error().reason.find("did not finish"), std::string::npos) << waited.error().text();
  EXPECT_EQ(WaitForSingleObject(slow->hProcess, 10000), WAIT_OBJECT_0) << "ended at the limit";
}

// The system folder comes before PATH, as CreateProcess searches: a folder early in PATH (bin,
// which holds a recording powershell.exe) cannot stand in for the system's tools, and PowerShell
// is found in its own folder under the system folder when PATH does not name it.
TEST_F(Process, SystemToolsBeforePathAndPowerShellInItsOwnFolder) {
  placeRecorder(joinPath(bin, "reg.exe"));
  placeRecorder(joinPath(bin, "cmd.exe"));
  EXPECT_TRUE(reg({"query", R"(HKCU\Software)"}));
  EXPECT_EQ(findProgram("cmd.exe"), joinPath(systemFolder(), "cmd.exe"));
  EXPECT_TRUE(calls().empty()) << calls()[0].dump();

  // PowerShell only in WindowsPowerShell\v1.0, and PATH naming bin alone.
  EnvVar onlyBin{"PATH", bin};
  EXPECT_EQ(findProgram("powershell.exe"), systemPowershell->path());
  ASSERT_TRUE(powershell("exit 0"));
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_TRUE(equalFoldTail(calls()[0]["exe"], systemPowershell->path())) << calls()[0]["exe"];
}

// A hidden child that hangs is ended at its limit together with what it started, and the error
// says so; the same child within its limit is no error.
TEST_F(Process, HungHiddenChildIsEndedWithItsChildren) {
  EnvVar hang{"BH_RECORD_HANG", "1"};
  auto r = hidden("powershell.exe", {"-x"}, std::chrono::milliseconds(1500));
  ASSERT_FALSE(r);
  EXPECT_TRUE(overdue(r.error())) << r.error().text();
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_EQ(runningChildren(), std::vector<std::string>{});

  // What the hung child started goes with it: cmd.exe runs the hanging stand-in and hangs on it.
  // (A name of its own: a ping or cmd.exe left by another test cannot pass for it.)
  std::string grandchild = joinPath(bin, "powershell.exe");
  auto alive = [&] {
    for (const RunningProcess& p : runningProcesses())
      if (equalFoldTail(p.path, grandchild)) return true;
    return false;
  };
  r = hidden("cmd.exe", {"/c", "powershell.exe -grandchild"}, std::chrono::seconds(10));  // found first on PATH
  ASSERT_FALSE(r);
  EXPECT_TRUE(overdue(r.error()));
  ASSERT_EQ(calls().size(), 2u) << "the stand-in did not start within the limit";
  EXPECT_TRUE(waitFor([&] { return !alive(); }, 10000)) << "the hung child's own child outlived it";
}

// An ordinary start runs in the program's own folder, not in this process's current one (which
// may be a download's folder on a stick).
TEST_F(Process, StartedProgramRunsInItsOwnFolder) {
  std::string home = dir / "Home Folder";
  std::string program = joinPath(home, "App.exe");
  placeRecorder(program);
  ASSERT_TRUE(startProgram(program, {"--open", "x"}));
  ASSERT_TRUE(waitFor([&] { return calls().size() == 1; }));
  EXPECT_TRUE(equalFoldTail(calls()[0]["cwd"], home)) << calls()[0]["cwd"];
}

}  // namespace
}  // namespace bh::test
