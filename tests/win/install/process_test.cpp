// Child programs under Wine: arguments reach a real program unchanged, a planted tool in the
// current folder is never run, exit codes count, and cmd.exe carries out its text as written.
#include "fixture.h"
#include "install/process_win.h"

namespace bh::test {
namespace {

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
  EXPECT_TRUE(equalFoldTail(c[0]["exe"], "\\bin\\powershell.exe"));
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
  EXPECT_TRUE(startDetachedCmd("rem"));
  SetCurrentDirectoryW(before);
  Sleep(500);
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

}  // namespace
}  // namespace bh::test
