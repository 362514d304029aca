// uninstall under Wine: the question, the script the PowerShell stand-in received, the registry
// read back with reg.exe, and the folder removed by a detached cmd.exe about two seconds later.
#include "fixture.h"
#include "base/messages.h"
#include "install/plan_testing.h"

#include <sddl.h>

namespace bh::test {
namespace {

class Uninstall : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    ASSERT_TRUE(install(true, true));
    regSetText(R"(Software\Microsoft\Windows\CurrentVersion\Run)", "Other", "other.exe");
    DeleteFileW(wide(joinPath(records, "calls.jsonl")).c_str());
  }
  void TearDown() override {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, LR"(Software\Microsoft\Windows\CurrentVersion\Run)", L"Other");
    InstallTest::TearDown();
  }
};

TEST_F(Uninstall, AnsweredYesRemovesEverything) {
  std::vector<SeenBox> boxes;
  // What the running copies left (lowered audio levels) is acted on once they are stopped and
  // before anything of the folder goes.
  int hooked = 0;
  std::size_t stopsBefore = 0;
  bool folderThen = false, askedDoneBefore = true;
  {
    BoxAnswerer probe(IDYES);
    uninstall([&] {
      ++hooked;
      stopsBefore = callsOf("powershell.exe").size();
      folderThen = fileExists(exe);
      askedDoneBefore = probe.boxes().size() > 1;
      return std::vector<std::string>{};
    });
    boxes = probe.boxes();
  }
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(stopsBefore, 1u);
  EXPECT_TRUE(folderThen);
  EXPECT_FALSE(askedDoneBefore);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, tr("ask"));
  EXPECT_TRUE(boxes[0].yesNo);
  EXPECT_EQ(boxes[0].defaultButton, IDNO) << "Enter alone removes nothing";
  EXPECT_EQ(boxes[1].text, tr("done"));
  EXPECT_FALSE(boxes[1].yesNo);

  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0]["script"], stopScript(folder, GetCurrentProcessId()));

  EXPECT_FALSE(regKeyExists(kSchemeKey));
  EXPECT_FALSE(regKeyExists(kEntryKey));
  EXPECT_FALSE(regQuery(kRunKey, "Brenthollow"));
  EXPECT_EQ(regQuery(kRunKey, "Other"), (RegValue{"REG_SZ", "other.exe"})) << "another program's Run value went";
  EXPECT_FALSE(fileExists(programsShortcut()));
  EXPECT_FALSE(fileExists(desktopShortcut()));

  // The folder outlives the call and goes a little later.
  EXPECT_TRUE(fileExists(exe));
  EXPECT_TRUE(waitFor([&] { return !fileExists(folder); }, 15000)) << "the installation folder is still there";
  EXPECT_TRUE(fileExists(local));
}

// A running copy is asked to quit, as an installation asks it, before anything is acted on: the
// stop script would end it without a word, and its audio would stay lowered. The programs the hook
// could not give their level back are named in the notice, each on a line of its own.
TEST_F(Uninstall, RunningCopyIsAskedToQuitAndTheNoticeNamesWhatStaysLowered) {
  Running copy = startRunningCopy("");
  ASSERT_TRUE(copy.process);
  DWORD atHook = 0;
  std::vector<SeenBox> boxes;
  {
    BoxAnswerer probe(IDYES);
    uninstall([&] {
      GetExitCodeProcess(copy.process.get(), &atHook);
      return std::vector<std::string>{"game.exe", "m\xC3\xBCsik.exe"};
    });
    boxes = probe.boxes();
  }
  EXPECT_EQ(atHook, 7u) << (atHook == STILL_ACTIVE ? "still running" : "not asked: ended") << " when the hook ran";
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, tr("done") + "\n\n" + tr("lowered") + "\ngame.exe\nm\xC3\xBCsik.exe");
  EXPECT_TRUE(waitFor([&] { return !fileExists(folder); }, 15000)) << "the installation folder is still there";
}

// A stop script that never ends is ended at its limit; the registry entries still go, and the
// notice says what did not finish instead of "done".
TEST_F(Uninstall, HungScriptIsEndedAndReported) {
  EnvVar hang{"BH_RECORD_HANG", "1"};
  std::vector<SeenBox> boxes;
  {
    ChildLimitsScope shorter({.powershell = std::chrono::milliseconds(2000)});
    BoxAnswerer probe(IDYES);
    uninstall();
    boxes = probe.boxes();
  }
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].text.starts_with(tr("unfail"))) << boxes[1].text;
  EXPECT_NE(boxes[1].text.find("powershell.exe"), std::string::npos) << boxes[1].text;
  EXPECT_FALSE(regKeyExists(kSchemeKey));
  EXPECT_FALSE(regKeyExists(kEntryKey));
  EXPECT_TRUE(waitFor([&] { return !fileExists(folder); }, 15000)) << "the installation folder is still there";
}

// reg.exe fails every time and the script removes nothing: the keys, the Run value and the
// shortcuts still go, read back and removed in process, and the notice says done.
TEST_F(Uninstall, FailingToolsStillRemoveEverything) {
  ASSERT_TRUE(fileExists(programsShortcut()));
  std::optional<SystemStandIn> wineReg;
  regOnPath(wineReg);
  EnvVar regFails{"BH_RECORD_EXIT_REG", "1"};
  std::vector<SeenBox> boxes;
  {
    BoxAnswerer probe(IDYES);
    uninstall();
    boxes = probe.boxes();
  }
  EXPECT_EQ(callsOf("reg.exe").size(), 3u);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, tr("done"));
  EXPECT_FALSE(regKeyExists(kSchemeKey));
  EXPECT_FALSE(regKeyExists(kEntryKey));
  EXPECT_FALSE(regQuery(kRunKey, "Brenthollow"));
  EXPECT_FALSE(fileExists(programsShortcut()));
  EXPECT_FALSE(fileExists(desktopShortcut()));
  EXPECT_TRUE(waitFor([&] { return !fileExists(folder); }, 15000)) << "the installation folder is still there";
}

// An Apps entry that cannot be deleted (its key denies deletion): the notice names it, and the
// folder it points at stays, so the user can run the uninstaller again.
TEST_F(Uninstall, AppsEntryLeftIsNamedAndKeepsTheFolder) {
  auto protect = [&](const wchar_t* sddl) {
    unique_hkey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, underCurrentUser(kEntryKey).c_str(), 0, WRITE_DAC, key.put()), ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr));
    EXPECT_EQ(RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, sd), ERROR_SUCCESS);
    LocalFree(sd);
  };
  protect(L"D:(D;;SD;;;WD)(A;;KA;;;WD)");  // no one may delete it
  {
    // Wine keeps the rights but does not check them when a key is opened for deletion.
    unique_hkey probe;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, underCurrentUser(kEntryKey).c_str(), 0, DELETE, probe.put()) == ERROR_SUCCESS) {
      protect(L"D:(A;;KA;;;WD)");
      GTEST_SKIP() << "this system does not refuse a key's deletion";
    }
  }
  std::vector<SeenBox> boxes;
  {
    BoxAnswerer probe(IDYES);
    uninstall();
    boxes = probe.boxes();
  }
  const bool left = regKeyExists(kEntryKey);
  if (left) protect(L"D:(A;;KA;;;WD)");
  ASSERT_TRUE(left) << "the key could be deleted all the same";
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].text.starts_with(tr("unfail"))) << boxes[1].text;
  EXPECT_NE(boxes[1].text.find("the Apps entry"), std::string::npos) << boxes[1].text;
  EXPECT_FALSE(regKeyExists(kSchemeKey)) << "the rest goes all the same";
  // Nothing removes the folder: it is still there well after the delayed removal would have run.
  EXPECT_EQ(runningChildren(), std::vector<std::string>{}) << "a removal was started";
  EXPECT_TRUE(fileExists(exe));
}

TEST_F(Uninstall, AnsweredNoChangesNothing) {
  {
    BoxAnswerer probe(IDNO);
    uninstall([] {
      ADD_FAILURE() << "acted on a declined uninstall";
      return std::vector<std::string>{};
    });
    auto boxes = probe.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, tr("ask"));
  }
  EXPECT_TRUE(calls().empty());
  expectRegistered(exe, folder);
  EXPECT_EQ(regQuery(kRunKey, "Brenthollow"), (RegValue{"REG_SZ", quote(exe) + " --min"}));
  // The removal would be a delayed command started before the call returned: nothing of ours runs.
  EXPECT_EQ(runningChildren(), std::vector<std::string>{}) << "a removal was started";
  EXPECT_TRUE(fileExists(exe));
  expectWebFilesIn(joinPath(folder, "app"));
}

}  // namespace
}  // namespace bh::test
