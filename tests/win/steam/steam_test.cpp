// The launch-options switch on a real (Wine) system: registry values, a Steam folder in the
// prefix, steam.exe played by tools/steam_standin.exe, and the answers caught from the post
// callback. steamPageRoute only binds steamRequest to the host's post; a whole-program scenario
// covers that binding by setting SteamPath and the Steam folder up in the prefix as here, having
// the runtime stand-in's page script send "steam-lo?" and "steam-lo-set", and reading the texts
// the stand-in records from PostWebMessageAsString.
#include <gtest/gtest.h>

#include "../../unit/steam/answers.h"
#include "../support.h"
#include "base/text.h"
#include "steam/steam_win.h"
#include "steam/vdf.h"

namespace bh::test {
namespace {

std::string settings(const std::string& opts) {
  return "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
         "\t\t\t\t\"PersonaName\"\t\t\"J\xC3\xB6rg\"\n\t\t\t\t\"apps\"\n\t\t\t\t{\n\t\t\t\t\t\"10\"\n\t\t\t\t\t{\n"
         "\t\t\t\t\t\t\"LaunchOptions\"\t\t\"" + opts + "\"\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
}
const std::string kOff = settings("-novid +exec \\\"a b.cfg\\\"");
const std::string kOffAfter = settings("-novid +exec \\\"a b.cfg\\\" -window -noborder +m_rawinput 0");
const std::string kOn = settings("-window -noborder +m_rawinput 0");

void setReg(HKEY root, const std::string& subkey, const std::string& name, const std::string& value) {
  std::wstring w = wide(value);
  ASSERT_EQ(RegSetKeyValueW(root, wide(subkey).c_str(), wide(name).c_str(), REG_SZ, w.c_str(),
                            DWORD((w.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

std::string slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// The switch on this system, keeping what starting Steam again gave (the switch ignores it).
struct recordingSys : winSteamSys {
  std::string startError = "not started";
  std::expected<void, Error> startDetached(const std::string& program, const std::string& args) override {
    auto r = winSteamSys::startDetached(program, args);
    startError = r ? "" : r.error().text();
    return r;
  }
};

// The switch on this system, with sleeps cut short so a Steam that never exits is given up on
// at once.
struct hurriedSys : winSteamSys {
  hurriedSys() = default;
  // A "steam.exe -shutdown" given `shutdownLimit` instead of the program's.
  explicit hurriedSys(std::chrono::milliseconds shutdownLimit) : winSteamSys(shutdownLimit) {}
  void sleepMs(int) override { Sleep(1); }
};

class SteamWin : public ::testing::Test {
 protected:
  ScratchDir dir{"steam"};
  std::string steam = joinPath(dir.path(), "Games [SSD]\\Steam");
  std::string calls = joinPath(steam, "calls.txt");
  unique_process_information running;

  void SetUp() override {
    createFolder(steam).value();
    copyFileTo(toolPath("steam_standin.exe"), joinPath(steam, "steam.exe"));
    ASSERT_TRUE(fileExists(joinPath(steam, "steam.exe")));
  }
  void TearDown() override {
    EXPECT_TRUE(waitSteamIdle()) << "a switch run was still under way";
    if (running.hProcess) TerminateProcess(running.hProcess, 1);  // only our own stand-in
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Valve");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Valve");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve");
  }

  // HKCU's SteamPath, as Steam or a user may have written it.
  void steamPath(const std::string& value) { setReg(HKEY_CURRENT_USER, "Software\\Valve\\Steam", "SteamPath", value); }
  std::string config(const std::string& user) { return joinPath(steam, "userdata\\" + user + "\\config\\localconfig.vdf"); }
  void addUser(const std::string& user, const std::string& text) {
    createFolder(joinPath(steam, "userdata\\" + user + "\\config")).value();
    writeFile(config(user), text).value();
  }
  // Steam found through SteamPath, with one settings file per user ({user, text}).
  void installSteam(const std::string& value, const std::vector<std::pair<std::string, std::string>>& users) {
    steamPath(value);
    for (const auto& [user, text] : users) addUser(user, text);
  }
  // A steam.exe process that exits `delay` after "-shutdown" ("never": it does not); returns once
  // it has recorded its own start.
  void startSteam(const std::string& delay) {
    std::string exe = joinPath(steam, "steam.exe");
    auto child = startProcess(exe, lineFor(exe, "-standin-run " + delay));
    ASSERT_TRUE(child) << child.error().text();
    running = std::move(*child);
    ASSERT_TRUE(waitFor([&] { return !recorded().empty(); })) << "the stand-in never started";
  }
  std::vector<std::string> recorded() { return readLines(calls); }
  // The stand-ins record from processes of their own: the lines once there are n, or after 30 s.
  std::vector<std::string> waitRecorded(std::size_t n) {
    waitFor([&] { return recorded().size() >= n; }, 30000);
    return recorded();
  }
};

TEST_F(SteamWin, RegStrReadsStringValuesOfAtMost1023Units) {
  winSteamSys sys;
  const std::string key = "Software\\Valve\\Steam";
  setReg(HKEY_CURRENT_USER, key, "SteamPath", "c:/j\xC3\xB6rg/steam");
  setReg(HKEY_CURRENT_USER, key, "Fits", std::string(1023, 'x'));
  setReg(HKEY_CURRENT_USER, key, "TooLong", std::string(1024, 'x'));
  DWORD one = 1;
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"Number", REG_DWORD, &one, sizeof one);
  const wchar_t expand[] = L"%SystemRoot%";
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"Expand", REG_EXPAND_SZ, expand, sizeof expand);
  EXPECT_EQ(sys.regStr(regRoot::currentUser, key, "SteamPath"), "c:/j\xC3\xB6rg/steam");
  EXPECT_EQ(sys.regStr(regRoot::currentUser, key, "Fits"), std::string(1023, 'x'));
  for (const char* name : {"TooLong", "Number", "Missing"})
    EXPECT_EQ(sys.regStr(regRoot::currentUser, key, name), "") << name;
  // The system expands REG_EXPAND_SZ and hands it over as REG_SZ.
  EXPECT_TRUE(equalFold(sys.regStr(regRoot::currentUser, key, "Expand"), envVar("SystemRoot")));
  EXPECT_EQ(sys.regStr(regRoot::localMachine, "SOFTWARE\\Valve\\Steam", "InstallPath"), "");
}

TEST_F(SteamWin, FindsSteamAndItsSettingsThroughTheRegistry) {
  winSteamSys sys;
  EXPECT_EQ(steamDir(sys), "");
  // As Steam writes it: lower case with forward slashes.
  steamPath(asciiLower(slashes(steam)) + "/");
  EXPECT_TRUE(equalFold(steamDir(sys), steam)) << steamDir(sys);
  // A value naming a folder without steam.exe gives way to the next candidate.
  steamPath(slashes(dir.path()));
  EXPECT_EQ(steamDir(sys), "");
  setReg(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath", steam);
  EXPECT_EQ(steamDir(sys), steam);

  EXPECT_TRUE(steamConfigs(sys, steam).empty());
  addUser("20", kOff);
  addUser("100", kOn);
  createFolder(joinPath(steam, "userdata\\7\\config")).value();  // no settings file
  createFolder(joinPath(steam, "userdata\\8\\config\\localconfig.vdf")).value();  // a folder, not a file
  EXPECT_EQ(steamConfigs(sys, steam), (std::vector<std::string>{config("100"), config("20")}));
}

TEST_F(SteamWin, SwitchesWithSteamShutDownAndStartedAgain) {
  recordingSys sys;
  installSteam(asciiLower(slashes(steam)), {{"100", kOn}, {"20", kOff}});
  startSteam("3000");
  ASSERT_TRUE(sys.steamRunning());

  Answers answers;
  ASSERT_TRUE(steamRequest("steam-lo?", sys, answers.post()));
  EXPECT_EQ(answers.waitFor(1), std::vector<std::string>{"steam-lo:off"});
  ASSERT_TRUE(steamRequest("steam-lo-set", sys, answers.post()));
  EXPECT_EQ(answers.waitFor(3), (std::vector<std::string>{"steam-lo:off", "steam-lo:wait", "steam-lo:on"}));

  EXPECT_EQ(WaitForSingleObject(running.hProcess, 0), WAIT_OBJECT_0) << "the running Steam was shut down";
  EXPECT_EQ(sys.startError, "");
  auto lines = waitRecorded(3);
  ASSERT_EQ(lines.size(), 3u) << readFile(calls).value_or("");
  EXPECT_TRUE(lines[0].starts_with("-standin-run 3000|"));
  EXPECT_TRUE(lines[1].starts_with("-shutdown|")) << lines[1];
  // Started again from its own folder with its own "-silent", and no show-window override that
  // would hide a sign-in or update prompt.
  EXPECT_TRUE(equalFold(lines[2], "-silent|cwd=" + steam + "|show=-")) << lines[2];

  EXPECT_EQ(readFile(config("20")).value(), kOffAfter);
  EXPECT_EQ(readFile(config("20") + ".qxbak").value(), kOff);
  EXPECT_FALSE(fileExists(config("20") + ".qxtmp"));
  EXPECT_EQ(readFile(config("100")).value(), kOn);
  EXPECT_FALSE(fileExists(config("100") + ".qxbak"));

  ASSERT_TRUE(steamRequest("steam-lo?", sys, answers.post()));
  EXPECT_EQ(answers.waitFor(4).back(), "steam-lo:on");
}

TEST_F(SteamWin, SteamThatDoesNotExitLeavesEverythingAsItWas) {
  hurriedSys sys;
  installSteam(steam, {{"1", kOff}});
  startSteam("never");
  Answers answers;
  steamLOEnable(sys, answers.post());
  EXPECT_EQ(answers.got(), (std::vector<std::string>{"steam-lo:wait", "steam-lo:busy"}));
  EXPECT_EQ(WaitForSingleObject(running.hProcess, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(readFile(config("1")).value(), kOff);
  EXPECT_FALSE(fileExists(config("1") + ".qxbak"));
  auto lines = recorded();
  ASSERT_EQ(lines.size(), 2u);  // the running stand-in, then "-shutdown"; no restart
  EXPECT_TRUE(lines[1].starts_with("-shutdown|"));
}

TEST_F(SteamWin, EditsDirectlyWhenSteamIsNotRunningAndSkipsAFileItCannotReplace) {
  winSteamSys sys;
  installSteam(steam, {{"1", kOff}, {"2", kOff}});
  // Another program holds the first file open without letting it be replaced.
  unique_file held(CreateFileW(wide(config("1")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  Answers answers;
  steamLOEnable(sys, answers.post());
  EXPECT_EQ(answers.got(), std::vector<std::string>{"steam-lo:on"});
  EXPECT_EQ(readFile(config("1")).value(), kOff);
  EXPECT_FALSE(fileExists(config("1") + ".qxtmp"));
  EXPECT_EQ(readFile(config("2")).value(), kOffAfter);
  EXPECT_TRUE(recorded().empty()) << "Steam was neither stopped nor started";

  // With that file the only one to do, nothing succeeds.
  ASSERT_TRUE(DeleteFileW(wide(config("2")).c_str()));
  answers.clear();
  steamLOEnable(sys, answers.post());
  EXPECT_EQ(answers.got(), std::vector<std::string>{"steam-lo:err"});
  EXPECT_EQ(readFile(config("1")).value(), kOff);
}

// A settings folder that takes no new file (here the edit's temporary name is taken by a folder):
// known before Steam is touched, which keeps running, and the switch answers "err".
TEST_F(SteamWin, UnwritableSettingsLeaveSteamRunning) {
  winSteamSys sys;
  installSteam(steam, {{"1", kOff}});
  createFolder(config("1") + ".qxtmp").value();
  startSteam("0");
  ASSERT_TRUE(sys.steamRunning());
  Answers answers;
  steamLOEnable(sys, answers.post());
  EXPECT_EQ(answers.got(), std::vector<std::string>{"steam-lo:err"});
  EXPECT_EQ(WaitForSingleObject(running.hProcess, 0), DWORD(WAIT_TIMEOUT)) << "Steam was shut down for nothing";
  EXPECT_EQ(recorded().size(), 1u) << "no -shutdown, no restart";
  EXPECT_EQ(readFile(config("1")).value(), kOff);
  EXPECT_TRUE(folderExists(config("1") + ".qxtmp")) << "what was there is left alone";
}

// How many steam.exe processes run now.
std::size_t steamProcesses() {
  std::size_t n = 0;
  for (const RunningProcess& p : runningProcesses())
    if (equalFold(p.path.substr(p.path.find_last_of('\\') + 1), "steam.exe")) ++n;
  return n;
}

// A "steam.exe -shutdown" that never returns is ended at its limit; the run goes on to its own
// wait for Steam, which stays, and ends in "busy" instead of sitting on "wait" for good.
TEST_F(SteamWin, HungShutdownRequestIsEndedAndReportedBusy) {
  hurriedSys sys(std::chrono::milliseconds(1500));
  installSteam(steam, {{"1", kOff}});
  writeFile(joinPath(steam, "hang-shutdown"), "").value();
  startSteam("never");
  Answers answers;
  steamLOEnable(sys, answers.post());
  EXPECT_EQ(answers.got(), (std::vector<std::string>{"steam-lo:wait", "steam-lo:busy"}));
  ASSERT_EQ(recorded().size(), 2u);
  EXPECT_TRUE(recorded()[1].starts_with("-shutdown|"));
  EXPECT_EQ(steamProcesses(), 1u) << "the hung -shutdown is still running";
  EXPECT_EQ(readFile(config("1")).value(), kOff);
  // A later request is not dropped: it runs, and answers.
  answers.clear();
  ASSERT_TRUE(steamRequest("steam-lo-set", sys, answers.post()));
  EXPECT_EQ(answers.waitFor(2), (std::vector<std::string>{"steam-lo:wait", "steam-lo:busy"}));
}

// Nothing to edit: the running Steam is left alone. A settings file that Steam holds open for
// writing is still read.
TEST_F(SteamWin, NothingToEditLeavesSteamRunningAndHeldFilesAreRead) {
  winSteamSys sys;
  installSteam(steam, {{"1", kOn}});
  std::string noApps = "\"UserLocalConfigStore\"\n{\n}\n";
  addUser("2", noApps);
  unique_file held(CreateFileW(wide(config("1")).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  startSteam("0");
  ASSERT_TRUE(sys.steamRunning()) << "this session's Steam is counted";
  EXPECT_EQ(steamLOState(sys), "on");
  Answers answers;
  steamLOEnable(sys, answers.post());
  EXPECT_EQ(answers.got(), std::vector<std::string>{"steam-lo:on"});
  EXPECT_EQ(WaitForSingleObject(running.hProcess, 0), DWORD(WAIT_TIMEOUT)) << "Steam was shut down for nothing";
  EXPECT_EQ(recorded().size(), 1u);
  EXPECT_EQ(readFile(config("2")).value(), noApps);
  // Unreadable is not "carries the arguments": held with no sharing at all, the set file counts
  // for nothing, and nothing is on.
  held.reset();  // closed first: the new handle shares nothing with it
  held.reset(CreateFileW(wide(config("1")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
  ASSERT_TRUE(held);
  EXPECT_EQ(steamLOState(sys), "off");
}

}  // namespace
}  // namespace bh::test
