// install under Wine with the real reg.exe and cmd.exe: the files, the registry, the scripts the
// PowerShell stand-in received, running copies, and the ways an installation fails.
#include <thread>

#include "base/process_win.h"
#include "fixture.h"
#include "install/plan_testing.h"

namespace bh::test {
namespace {

std::string selfBytes() { return readAll(selfPath().value()); }

using Install = InstallTest;

TEST_F(Install, FreshInstallationWritesEverything) {
  auto fresh = install(false, false);
  ASSERT_TRUE(fresh) << fresh.error().text();
  EXPECT_TRUE(*fresh);
  EXPECT_TRUE(readAll(exe) == selfBytes()) << "the installed executable is not a byte copy";
  EXPECT_FALSE(fileExists(exe + ".new"));
  expectWebFilesIn(joinPath(folder, "app"));
  expectRegistered(exe, folder);
  EXPECT_FALSE(regQuery(kRunKey, "Brenthollow")) << "autostart was not chosen";

  // The one PowerShell run received exactly the shortcut script, through -EncodedCommand.
  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0]["script"], shortcutScript(exe, folder, false));
  EXPECT_EQ(ps[0]["args"], powershellArgs(shortcutScript(exe, folder, false)));
  EXPECT_TRUE(callsOf("rundll32.exe").empty());
  // The stand-in made no shortcut: the installer found it missing and made it itself.
  EXPECT_TRUE(regularFile(programsShortcut()));
  EXPECT_FALSE(fileExists(desktopShortcut())) << "no desktop shortcut was asked for";
}

// The tools are there but achieve nothing: a reg.exe that fails every time, a PowerShell that
// ends "successfully" having written nothing. The installation is still complete, done in process.
TEST_F(Install, ToolsThatFailOrDoNothingStillGiveACompleteInstallation) {
  std::optional<SystemStandIn> wineReg;
  regOnPath(wineReg);
  EnvVar regFails{"BH_RECORD_EXIT_REG", "1"};
  auto r = install(true, true);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(callsOf("reg.exe").empty()) << "reg.exe was tried first";
  expectRegistered(exe, folder);
  EXPECT_EQ(regQuery(kRunKey, "Brenthollow"), (RegValue{"REG_SZ", quote(exe) + " --min"}));
  EXPECT_TRUE(regularFile(programsShortcut()));
  EXPECT_TRUE(regularFile(desktopShortcut()));
}

// Neither tool can be found (a PATH without their folders, and not in the system folder): the
// same installation, made in process.
TEST_F(Install, MissingToolsStillGiveACompleteInstallation) {
  SystemStandIn reg("reg.exe");
  reg.remove();
  systemPowershell->remove();
  pathVar.set(dir / "nowhere");
  auto r = install(true, false);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(calls().empty());
  expectRegistered(exe, folder);
  EXPECT_TRUE(regularFile(programsShortcut()));
  EXPECT_TRUE(regularFile(desktopShortcut()));
}

// What cannot be made even in process is named, with its reason, in the error the setup page
// shows; the rest of the installation is in place.
TEST_F(Install, WhatStaysMissingIsNamedWithItsReason) {
  // A folder where the desktop shortcut belongs: no shortcut can be saved there.
  createFolder(desktopShortcut()).value();
  auto r = install(true, false);
  RemoveDirectoryW(wide(desktopShortcut()).c_str());
  ASSERT_FALSE(r);
  const std::string text = r.error().text();
  EXPECT_NE(text.find("the desktop shortcut"), std::string::npos) << text;
  EXPECT_NE(text.find(desktopShortcut()), std::string::npos) << text;
  EXPECT_EQ(text.find("the Start menu shortcut"), std::string::npos) << text;
  EXPECT_EQ(text.find("Apps entry"), std::string::npos) << text;
  expectRegistered(exe, folder);
  EXPECT_TRUE(regularFile(programsShortcut()));
}

TEST_F(Install, UpdateKeepsDesktopShortcutAndRunValue) {
  ASSERT_TRUE(install(true, true));
  EXPECT_EQ(regQuery(kRunKey, "Brenthollow"), (RegValue{"REG_SZ", quote(exe) + " --min"}));
  regSetText(R"(Software\Microsoft\Windows\CurrentVersion\Run)", "Brenthollow", "kept by the user");

  auto again = install(false, false);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again) << "an update is not fresh";
  EXPECT_EQ(regQuery(kRunKey, "Brenthollow"), (RegValue{"REG_SZ", "kept by the user"}));
  expectRegistered(exe, folder);
  // The update's script only makes the programs-folder shortcut; the desktop one stays as it is.
  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(ps[0]["script"], shortcutScript(exe, folder, true));
  EXPECT_EQ(ps[1]["script"], shortcutScript(exe, folder, false));
}

TEST_F(Install, RunningCopyIsMovedAsideAndQuits) {
  Running copy = startRunningCopy("--hold");
  std::string copyBytes = readAll(exe);
  auto r = install(false, false);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(*r);
  EXPECT_TRUE(readAll(exe) == selfBytes());
  EXPECT_TRUE(readAll(exe + ".old") == copyBytes) << "the running copy was not moved to .old";
  EXPECT_FALSE(fileExists(exe + ".new"));
  ASSERT_EQ(WaitForSingleObject(copy.process.get(), 5000), WAIT_OBJECT_0) << "the running copy is still running";
  DWORD code = 1;
  GetExitCodeProcess(copy.process.get(), &code);
  EXPECT_EQ(code, 7u) << "asked to quit, it ended by itself";

  // The next installation clears the moved-aside file away.
  ASSERT_TRUE(install(false, false));
  EXPECT_FALSE(fileExists(exe + ".old"));
}

TEST_F(Install, CopyThatCannotBeMovedFailsCleanly) {
  Running copy = startRunningCopy("--hold-no-move");
  std::string copyBytes = readAll(exe);
  auto r = install(true, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().op, "replace");
  EXPECT_EQ(r.error().path, exe);
  EXPECT_FALSE(r.error().reason.empty());
  // Nothing half done: the old copy in place, no leftovers, nothing registered, nothing run.
  EXPECT_TRUE(readAll(exe) == copyBytes);
  EXPECT_FALSE(fileExists(exe + ".new"));
  EXPECT_FALSE(fileExists(exe + ".old"));
  EXPECT_FALSE(regKeyExists(kEntryKey));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(WaitForSingleObject(copy.process.get(), 0), DWORD(WAIT_TIMEOUT)) << "a failed install closed the copy";
  TerminateProcess(copy.process.get(), 0);
  WaitForSingleObject(copy.process.get(), 5000);
}

// A PowerShell that never ends fails the installation at its limit, as the setup page's error
// view shows, and leaves no process behind.
TEST_F(Install, HungPowerShellFailsTheInstallationAndIsEnded) {
  EnvVar hang{"BH_RECORD_HANG", "1"};
  std::expected<bool, Error> r;
  {
    ChildLimitsScope shorter({.powershell = std::chrono::milliseconds(2000)});
    r = install(false, false);
  }
  ASSERT_FALSE(r);
  EXPECT_TRUE(overdue(r.error())) << r.error().text();
  EXPECT_NE(r.error().text().find("powershell.exe"), std::string::npos) << r.error().text();
  EXPECT_EQ(callsOf("powershell.exe").size(), 1u);
  EXPECT_EQ(runningChildren(), std::vector<std::string>{});
  EXPECT_TRUE(readAll(exe) == selfBytes()) << "the files are in place all the same";
}

// A scanner holding the new executable: the rename is retried until it lets go; one that never
// does leaves the previous executable where the shortcuts point.
TEST_F(Install, HeldNewExecutableIsRetriedAndNeverLeavesTheProgramMissing) {
  createFolder(folder).value();
  // Held the way a scanner holds it: read and write shared, delete (so a rename) not.
  auto hold = [&] {
    return unique_file(CreateFileW(wide(exe + ".new").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_ALWAYS, 0, nullptr));
  };
  writeFile(exe, "previous").value();
  {
    unique_file held = hold();
    ASSERT_TRUE(held);
    auto r = install(false, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().op, "rename");
  }
  // (The held ".new" could not be deleted either; the next installation writes over it.)
  EXPECT_EQ(readAll(exe), "previous") << "the previous executable was not put back";
  EXPECT_FALSE(fileExists(exe + ".old"));
  EXPECT_FALSE(regKeyExists(kEntryKey));

  // Let go once the previous executable has been moved aside, while the rename is being retried.
  unique_file held = hold();
  ASSERT_TRUE(held);
  std::thread scanner([&] {
    waitFor([&] { return fileExists(exe + ".old"); }, 30000);
    held.reset();
  });
  auto r = install(false, false);
  scanner.join();
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(readAll(exe) == selfBytes());
  EXPECT_EQ(readAll(exe + ".old"), "previous");
}

// Wine runs these tests as root, where the read-only attribute and folder rights do not stop a
// write; a file held open without sharing blocks it the way Windows blocks a denied one.
unique_file holdExclusively(const std::string& path) {
  return unique_file(CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
}

TEST_F(Install, BlockedPlacesGiveClearErrors) {
  // A file where the installation folder belongs.
  writeFile(folder, "not a folder").value();
  auto r = install(false, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().op, "create folder");
  EXPECT_EQ(r.error().path, folder);
  EXPECT_FALSE(r.error().reason.empty());
  DeleteFileW(wide(folder).c_str());

  // The copy's temporary file cannot be written.
  createFolder(folder).value();
  {
    unique_file held = holdExclusively(exe + ".new");
    ASSERT_TRUE(held);
    r = install(false, false);
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().path, exe + ".new");
  EXPECT_NE(r.error().text().find(exe + ".new: "), std::string::npos) << r.error().text();
  EXPECT_FALSE(fileExists(exe));
  DeleteFileW(wide(exe + ".new").c_str());

  // A carried page cannot be written: the executable is in place, but the installation is not done.
  createFolder(joinPath(folder, "app")).value();
  std::string page = joinPath(folder, "app\\index.html");
  {
    unique_file held = holdExclusively(page);
    ASSERT_TRUE(held);
    r = install(false, false);
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().path, page);
  EXPECT_FALSE(r.error().reason.empty());

  EXPECT_FALSE(regKeyExists(kEntryKey));
  EXPECT_FALSE(regKeyExists(kSchemeKey));
  EXPECT_TRUE(calls().empty());
}

TEST_F(Install, ProfileWithApostropheAndNoLocalAppData) {
  std::string profile = dir / "O'Brien";
  createFolder(profile).value();
  localVar.set(std::nullopt);
  profileVar.set(profile);
  std::string home = joinPath(profile, "AppData\\Local\\Brenthollow");
  std::string homeExe = joinPath(home, "Brenthollow.exe");
  EXPECT_EQ(baseDir(), home);
  auto r = install(false, false);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(readAll(homeExe) == selfBytes());
  expectWebFilesIn(joinPath(home, "app"));
  expectRegistered(homeExe, home);
  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 1u);
  std::string script = ps[0]["script"];
  EXPECT_EQ(script, shortcutScript(homeExe, home, false));
  EXPECT_NE(script.find("$s.TargetPath='" + dir.path() + "\\O''Brien\\AppData\\Local\\Brenthollow\\Brenthollow.exe'"),
            std::string::npos);
}

// A redirected profile: LOCALAPPDATA on a network share, none of its folders made yet. Folders are
// made from below the share, which itself can never be made.
TEST_F(Install, ProfileOnANetworkShare) {
  ScratchDir share("install", networkShare());
  std::string home = joinPath(share / "Ann\\AppData\\Local", "Brenthollow");
  std::string homeExe = joinPath(home, "Brenthollow.exe");
  localVar.set(share / "Ann\\AppData\\Local");
  auto r = install(true, true);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(readAll(homeExe) == selfBytes());
  expectWebFilesIn(joinPath(home, "app"));
  expectRegistered(homeExe, home);
  EXPECT_EQ(regQuery(kRunKey, "Brenthollow"), (RegValue{"REG_SZ", quote(homeExe) + " --min"}));
  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0]["script"], shortcutScript(homeExe, home, true));
}

TEST_F(Install, NoProfileAtAllIsAnErrorNotAFolderHere) {
  localVar.set(std::nullopt);
  profileVar.set(std::nullopt);
  std::string here = dir / "cwd";
  createFolder(here).value();
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  SetCurrentDirectoryW(wide(here).c_str());
  auto r = install(false, false);
  SetCurrentDirectoryW(before);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().op, "find installation folder");
  EXPECT_FALSE(fileExists(joinPath(here, "AppData"))) << "installed relative to the current folder";
  EXPECT_FALSE(regKeyExists(kEntryKey));
}

TEST_F(Install, OldProductLeftoversGo) {
  std::string old = joinPath(local, "Kelderwyn Voice");
  createFolder(joinPath(old, "sub folder")).value();
  writeFile(joinPath(old, "sub folder\\it's.txt"), "x").value();
  regSetText(R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\KelderwynVoice)", "DisplayName", "Kelderwyn Voice");
  ASSERT_TRUE(install(false, false));
  EXPECT_FALSE(regKeyExists(kOldEntryKey));
  // Removed by a detached cmd.exe that install does not wait for.
  EXPECT_TRUE(waitFor([&] { return !fileExists(old); }, 15000)) << "the old product's folder is still there";
  EXPECT_TRUE(fileExists(folder));
}

TEST_F(Install, CopyOntoItselfCopiesNothing) {
  std::string self = selfPath().value();
  EXPECT_TRUE(copySelf(upper(self)));
  EXPECT_TRUE(copySelf(self.substr(0, self.find_last_of('\\')) + "\\.\\" + self.substr(self.find_last_of('\\') + 1)));
  EXPECT_FALSE(fileExists(self + ".new"));
  EXPECT_FALSE(fileExists(upper(self) + ".new"));
}

TEST_F(Install, CloseOldInstancesSparesThisProcess) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BrenthollowWindow";
  RegisterClassW(&wc);
  unique_hwnd own(CreateWindowExW(0, L"BrenthollowWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr));
  ASSERT_TRUE(own);
  Running other = startRunningCopy("");
  closeOldInstances();
  EXPECT_EQ(WaitForSingleObject(other.process.get(), 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(IsWindow(own.get()));
  own.reset();
  UnregisterClassW(L"BrenthollowWindow", wc.hInstance);
}

// A running copy is asked to quit first, so it can put the user's audio back; only one that does
// not answer in time is terminated.
TEST_F(Install, CloseOldInstancesAsksBeforeItTerminates) {
  for (auto [mode, code] : {std::pair{"", 7ul}, std::pair{"--deaf", 0ul}}) {
    Running other = startRunningCopy(mode);
    closeOldInstances();
    ASSERT_EQ(WaitForSingleObject(other.process.get(), 10000), WAIT_OBJECT_0) << mode;
    DWORD exit = 99;
    GetExitCodeProcess(other.process.get(), &exit);
    EXPECT_EQ(exit, code) << mode << (code ? ": asked, it quits by itself" : ": deaf to the question, terminated");
  }
}

}  // namespace
}  // namespace bh::test
