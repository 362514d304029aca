#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/path.h"
#include "base/text.h"
#include "steam/steamlo.h"
#include "steam/steamlo_testing.h"
#include "answers.h"

namespace bh {
namespace {

const std::string kUnset = "-window -noborder +m_rawinput 0";

std::string settings(const std::string& opts) {
  return "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"apps\"\n"
         "\t\t\t\t{\n\t\t\t\t\t\"10\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"" + opts +
         "\"\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
}
const std::string kOff = settings("-novid");
const std::string kOn = settings("-novid -window -noborder +m_rawinput 0");
const std::string kNoApps = "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t}\n}\n";
// Launch options cut off before their closing quote, and ones that run over a line end.
const std::string kUnclosed = kOff.substr(0, kOff.find("-novid") + 6) + "\n\t\t\t\t\t}\n\t\t\t\t}\n";
const std::string kOverLine = settings("-novid\n-window -noborder +m_rawinput 0");

// A Steam installation on a fake Windows: registry values, files (case-insensitive paths, as on
// Windows), a steam.exe process that exits some time after "-shutdown", and a clock that only
// moves when the switch sleeps.
struct FakeSteam : steamSys {
  std::map<std::string, std::string> reg;  // "HKCU\subkey\value" -> text
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable, unwritable, unrenamable;
  bool running = false;
  int exitAfterMs = -1;  // after "-shutdown"; -1: never
  long now = 0, exitAt = -1;
  std::vector<std::string> calls;
  bool touchedWhileRunning = false;
  std::function<void()> onHidden;

  static std::string key(const std::string& p) { return asciiLower(p); }
  void put(const std::string& path, const std::string& bytes) { files[key(path)] = bytes; }
  bool has(const std::string& path) const { return files.count(key(path)) > 0; }
  const std::string& at(const std::string& path) const { return files.at(key(path)); }
  // Steam installed, one account a settings text; "?" is a file that exists but cannot be read.
  void withConfigs(const std::string& dir, const std::vector<std::string>& texts) {
    install(dir, dir);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string f = config(dir, std::to_string(i + 1));
      put(f, texts[i]);
      if (texts[i] == "?") unreadable.insert(key(f));
    }
  }

  std::string regStr(regRoot root, const std::string& subkey, const std::string& value) override {
    auto it = reg.find((root == regRoot::currentUser ? "HKCU\\" : "HKLM\\") + subkey + "\\" + value);
    return it == reg.end() ? "" : it->second;
  }
  bool isFile(const std::string& path) override { return has(path); }
  std::vector<std::string> subfolders(const std::string& folder) override {
    std::set<std::string> names;
    std::string prefix = key(folder) + "\\";
    for (const auto& [p, bytes] : files)
      if (p.starts_with(prefix) && p.find('\\', prefix.size()) != std::string::npos)
        names.insert(p.substr(prefix.size(), p.find('\\', prefix.size()) - prefix.size()));
    return {names.rbegin(), names.rend()};  // listing order is the file system's, not sorted
  }
  std::expected<std::string, Error> readFile(const std::string& path) override {
    if (!has(path) || unreadable.count(key(path))) return std::unexpected(Error{"read", path, "denied"});
    return at(path);
  }
  std::expected<void, Error> writeFile(const std::string& path, std::string_view bytes) override {
    // The empty file that finds out whether the folder takes new files is no edit; anything with
    // bytes in it is.
    touchedWhileRunning |= running && !bytes.empty();
    if (unwritable.count(key(path))) {
      put(path, std::string(bytes.substr(0, bytes.size() / 2)));  // a write that broke off
      return std::unexpected(Error{"write", path, "disk full"});
    }
    put(path, std::string(bytes));
    return {};
  }
  std::expected<void, Error> replaceFile(const std::string& from, const std::string& to) override {
    touchedWhileRunning |= running;
    if (!has(from) || unrenamable.count(key(to))) return std::unexpected(Error{"rename", to, "denied"});
    std::string bytes = at(from);
    files.erase(key(from));
    put(to, bytes);
    return {};
  }
  void removeFile(const std::string& path) override { files.erase(key(path)); }
  bool steamRunning() override {
    if (running && exitAt >= 0 && now >= exitAt) running = false;
    return running;
  }
  void hidden(const std::string& program, const std::string& args) override {
    calls.push_back("hidden " + program + " " + args);
    if (onHidden) onHidden();
    if (args == "-shutdown" && exitAfterMs >= 0) exitAt = now + exitAfterMs;
  }
  std::expected<void, Error> startDetached(const std::string& program, const std::string& args) override {
    calls.push_back("start " + program + " " + args);
    return {};
  }
  void sleepMs(int ms) override { now += ms; }

  // steam.exe in `dir`, found through HKCU's SteamPath written as `value`.
  void install(const std::string& dir, const std::string& value) {
    reg["HKCU\\Software\\Valve\\Steam\\SteamPath"] = value;
    put(dir + "\\steam.exe", "MZ");
  }
  std::string config(const std::string& dir, const std::string& user) {
    return dir + "\\userdata\\" + user + "\\config\\localconfig.vdf";
  }
};

std::vector<std::string> enable(FakeSteam& fake) {
  std::vector<std::string> posted;
  steamLOEnable(fake, [&](std::string s) { posted.push_back(std::move(s)); });
  return posted;
}

const std::string kDir = "C:\\Program Files (x86)\\Steam";
const std::string kExe = kDir + "\\steam.exe";

TEST(SteamDir, TriesTheRegistryCandidatesInOrder) {
  FakeSteam fake;
  EXPECT_EQ(steamDir(fake), "");
  // Forward slashes, lower case and a trailing slash, as Steam writes SteamPath.
  fake.install("c:\\program files (x86)\\steam", "c:/program files (x86)/steam/");
  EXPECT_EQ(steamDir(fake), "c:\\program files (x86)\\steam");
  // A value naming a folder without steam.exe falls through to the next candidate.
  fake.reg["HKCU\\Software\\Valve\\Steam\\SteamPath"] = "C:/Old/Steam";
  fake.reg["HKLM\\SOFTWARE\\Valve\\Steam\\InstallPath"] = "C:\\Program Files (x86)\\Steam";
  EXPECT_EQ(steamDir(fake), kDir);
  fake.reg["HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam\\InstallPath"] = "D:\\Games [SSD]\\Steam";
  fake.put("D:\\Games [SSD]\\Steam\\steam.exe", "MZ");
  EXPECT_EQ(steamDir(fake), "D:\\Games [SSD]\\Steam");
}

TEST(SteamConfigs, ListsEveryUsersSettingsInNameOrder) {
  FakeSteam fake;
  const std::string dir = "D:\\Games [SSD]\\Steam";
  fake.install(dir, dir);
  EXPECT_TRUE(steamConfigs(fake, dir).empty());
  for (const char* user : {"20", "100", "0"}) fake.put(fake.config(dir, user), kOff);
  fake.put(dir + "\\userdata\\55\\config\\other.vdf", "");    // a user folder without settings
  fake.put(dir + "\\userdata\\ac\\localconfig.vdf", "");      // not in a config folder
  EXPECT_EQ(steamConfigs(fake, dir),
            (std::vector<std::string>{fake.config(dir, "0"), fake.config(dir, "100"), fake.config(dir, "20")}));
}

// A table row of settings files, one per user; "?" is an unreadable one.
struct UsersCase {
  const char* name;
  std::vector<std::string> texts;
  const char* want;
};

TEST(SteamState, Answers) {
  const UsersCase cases[] = {
      {"no userdata", {}, "nosteam"},
      {"one set", {kOn}, "on"},
      {"two users, one set", {kOn, kOff}, "off"},
      {"no apps block", {kNoApps}, "off"},
      {"set, and one without apps", {kOn, kNoApps}, "on"},
      {"unset, and one without apps", {kNoApps, kOff}, "off"},
      {"set and unreadable", {kOn, "?"}, "on"},
      {"every file unreadable", {"?", "?"}, "off"},
      {"options without a closing quote", {kUnclosed}, "off"},
      {"options over a line end, arguments and all", {kOverLine}, "off"},
  };
  for (const UsersCase& c : cases) {
    FakeSteam fake;
    fake.withConfigs(kDir, c.texts);
    EXPECT_EQ(steamLOState(fake), c.want) << c.name;
  }
  FakeSteam none;
  EXPECT_EQ(steamLOState(none), "nosteam");
}

TEST(SteamEnable, NoSteamOrNoSettings) {
  FakeSteam fake;
  EXPECT_EQ(enable(fake), std::vector<std::string>{"steam-lo:nosteam"});
  fake.install(kDir, kDir);  // installed, never logged in
  fake.running = true;
  EXPECT_EQ(enable(fake), std::vector<std::string>{"steam-lo:nosteam"});
  EXPECT_TRUE(fake.calls.empty());
}

TEST(SteamEnable, EditsOnlyTheFileThatLacksTheArguments) {
  FakeSteam fake;
  fake.install(kDir, kDir);
  std::string a = fake.config(kDir, "1"), b = fake.config(kDir, "2");
  fake.put(a, kOn);
  fake.put(b, kOff);
  EXPECT_EQ(enable(fake), std::vector<std::string>{"steam-lo:on"});
  EXPECT_EQ(fake.at(a), kOn);
  EXPECT_FALSE(fake.has(a + ".qxbak"));
  EXPECT_EQ(fake.at(b), kOn);
  EXPECT_EQ(fake.at(b + ".qxbak"), kOff);
  EXPECT_FALSE(fake.has(b + ".qxtmp"));
  EXPECT_TRUE(fake.calls.empty()) << "Steam was not running: no shutdown, no restart";
  EXPECT_EQ(fake.now, 0);
  EXPECT_EQ(steamLOState(fake), "on");
}

TEST(SteamEnable, ShutsSteamDownAndStartsItAgain) {
  FakeSteam fake;
  fake.install(kDir, kDir);
  std::string f = fake.config(kDir, "1");
  fake.put(f, kOff);
  fake.running = true;
  fake.exitAfterMs = 3000;
  EXPECT_EQ(enable(fake), (std::vector<std::string>{"steam-lo:wait", "steam-lo:on"}));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"hidden " + kExe + " -shutdown", "start " + kExe + " -silent"}));
  EXPECT_FALSE(fake.touchedWhileRunning);
  EXPECT_EQ(fake.now, 3000 + 1000);  // polled until it exited, then a second more
  EXPECT_EQ(fake.at(f), kOn);
}

TEST(SteamEnable, SteamThatNeverExitsLeavesEverythingAlone) {
  FakeSteam fake;
  fake.install(kDir, kDir);
  std::string f = fake.config(kDir, "1");
  fake.put(f, kOff);
  fake.running = true;
  auto before = fake.files;
  EXPECT_EQ(enable(fake), (std::vector<std::string>{"steam-lo:wait", "steam-lo:busy"}));
  EXPECT_EQ(fake.calls, std::vector<std::string>{"hidden " + kExe + " -shutdown"});
  EXPECT_EQ(fake.now, 30000);
  EXPECT_EQ(fake.files, before);
}

// Files that no edit can help are known before Steam is touched: it keeps running.
TEST(SteamEnable, NothingToEditLeavesSteamRunning) {
  const UsersCase cases[] = {
      {"already set", {kOn}, "steam-lo:on"},
      {"set, and one without apps", {kOn, kNoApps}, "steam-lo:on"},
      {"no apps block", {kNoApps}, "steam-lo:err"},
      {"unreadable", {"?"}, "steam-lo:err"},
      {"set and unreadable", {"?", kOn}, "steam-lo:on"},
      {"options without a closing quote", {kUnclosed}, "steam-lo:err"},
      {"options over a line end", {kOverLine}, "steam-lo:err"},
  };
  for (const UsersCase& c : cases) {
    FakeSteam fake;
    fake.withConfigs(kDir, c.texts);
    fake.running = true;
    fake.exitAfterMs = 0;
    auto before = fake.files;
    EXPECT_EQ(enable(fake), std::vector<std::string>{c.want}) << c.name;
    EXPECT_TRUE(fake.calls.empty()) << c.name << ": Steam was shut down for nothing";
    EXPECT_EQ(fake.files, before) << c.name;
    // The state agrees: "on" exactly when the switch has nothing to do and succeeds.
    EXPECT_EQ(steamLOState(fake), std::string(c.want) == "steam-lo:on" ? "on" : "off") << c.name;
  }
}

TEST(SteamEnable, FilesThatCannotBeWrittenAreNotCounted) {
  struct Case {
    const char* name;
    const char* fault;  // "tmp" (write), "bak" (backup write), "rename"
    const char* want;
    bool edited;
  };
  const Case cases[] = {
      {"rename refused", "rename", "steam-lo:err", false},
      {"backup cannot be written", "bak", "steam-lo:on", true},
  };
  for (const Case& c : cases) {
    FakeSteam fake;
    fake.install(kDir, kDir);
    std::string f = fake.config(kDir, "1");
    fake.put(f, kOff);
    std::string fault = c.fault;
    if (fault == "tmp") fake.unwritable.insert(FakeSteam::key(f + ".qxtmp"));
    if (fault == "bak") fake.unwritable.insert(FakeSteam::key(f + ".qxbak"));
    if (fault == "rename") fake.unrenamable.insert(FakeSteam::key(f));
    fake.running = true;
    fake.exitAfterMs = 0;
    EXPECT_EQ(enable(fake), (std::vector<std::string>{"steam-lo:wait", c.want})) << c.name;
    EXPECT_EQ(fake.at(f), c.edited ? kOn : kOff) << c.name;
    EXPECT_FALSE(fake.has(f + ".qxtmp")) << c.name;
    EXPECT_EQ(fake.calls.back(), "start " + kExe + " -silent") << c.name << ": Steam is started again";
  }
}

// Whether a file can be written beside each settings file to edit is learnt before Steam is
// touched: when none can, Steam keeps running and the switch answers "err"; when some can, those
// are edited around the restart.
TEST(SteamEnable, SettingsThatCannotBeWrittenLeaveSteamRunning) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    std::set<int> unwritable;  // users (1-based) whose folder takes no new file
    std::vector<std::string> want;
    bool restarted;
  };
  const std::vector<std::string> kErr = {"steam-lo:err"}, kDone = {"steam-lo:wait", "steam-lo:on"};
  const Case cases[] = {
      {"the one file to edit", {kOff}, {1}, kErr, false},
      {"both files to edit", {kOff, kOff}, {1, 2}, kErr, false},
      {"one set, the other not writable", {kOn, kOff}, {2}, kErr, false},
      {"one of two writable", {kOff, kOff}, {2}, kDone, true},
      {"a set file's folder does not count", {kOn, kOff}, {1}, kDone, true},
  };
  for (const Case& c : cases) {
    FakeSteam fake;
    fake.withConfigs(kDir, c.texts);
    for (int user : c.unwritable) fake.unwritable.insert(FakeSteam::key(fake.config(kDir, std::to_string(user)) + ".qxtmp"));
    fake.running = true;
    fake.exitAfterMs = 0;
    auto before = fake.files;
    EXPECT_EQ(enable(fake), c.want) << c.name;
    if (!c.restarted) {
      EXPECT_TRUE(fake.calls.empty()) << c.name << ": Steam was shut down for nothing";
      EXPECT_EQ(fake.files, before) << c.name << ": the probe left something behind";
      continue;
    }
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"hidden " + kExe + " -shutdown", "start " + kExe + " -silent"}))
        << c.name;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      std::string f = fake.config(kDir, std::to_string(i + 1));
      EXPECT_EQ(fake.at(f), c.unwritable.count(int(i + 1)) ? c.texts[i] : kOn) << c.name << " " << f;
      EXPECT_FALSE(fake.has(f + ".qxtmp")) << c.name;
    }
  }
}

// Steam rewrites its settings as it exits: the edit works on what it left, not on what was read
// before the shutdown.
TEST(SteamEnable, EditsWhatSteamLeftAtItsExit) {
  FakeSteam fake;
  fake.install(kDir, kDir);
  std::string f = fake.config(kDir, "1");
  fake.put(f, kOff);
  fake.running = true;
  fake.exitAfterMs = 0;
  fake.onHidden = [&] { fake.put(f, settings("-console")); };
  EXPECT_EQ(enable(fake), (std::vector<std::string>{"steam-lo:wait", "steam-lo:on"}));
  EXPECT_EQ(fake.at(f), settings("-console -window -noborder +m_rawinput 0"));
  EXPECT_EQ(fake.at(f + ".qxbak"), settings("-console"));
}

TEST(SteamRunning, CountsOnlyThisSession) {
  const std::map<std::uint32_t, std::uint32_t> sessions = {{10, 1}, {11, 2}, {12, 1}};
  SessionOf sessionOf = [&](std::uint32_t pid) -> std::optional<std::uint32_t> {
    auto it = sessions.find(pid);
    if (it == sessions.end()) return std::nullopt;  // a process this user may not open
    return it->second;
  };
  struct Case {
    const char* name;
    std::vector<procEntry> procs;
    bool want;
  };
  const Case cases[] = {
      {"own Steam", {{"explorer.exe", 12}, {"steam.exe", 10}}, true},
      {"own Steam, upper case", {{"STEAM.EXE", 10}}, true},
      {"another user's Steam only", {{"steam.exe", 11}, {"explorer.exe", 10}}, false},
      {"a Steam of unknown session", {{"steam.exe", 99}}, false},
      {"both users' Steam", {{"steam.exe", 11}, {"steam.exe", 12}}, true},
      {"no Steam", {{"steamwebhelper.exe", 10}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(steamInSession(c.procs, 1, sessionOf), c.want) << c.name;
}

TEST(SteamRequest, RoutesOnlyTheTwoExactTexts) {
  FakeSteam fake;
  fake.install(kDir, kDir);
  fake.put(fake.config(kDir, "1"), kOff);
  Answers answers;
  for (const char* text : {"steam-lo", "Steam-lo?", "steam-lo? ", "steam-lo-set:", "ring"})
    EXPECT_FALSE(steamRequest(text, fake, answers.post())) << text;
  EXPECT_TRUE(steamRequest("steam-lo?", fake, answers.post()));
  EXPECT_EQ(answers.waitFor(1), std::vector<std::string>{"steam-lo:off"});
  EXPECT_TRUE(steamRequest("steam-lo-set", fake, answers.post()));
  EXPECT_EQ(answers.waitFor(2), (std::vector<std::string>{"steam-lo:off", "steam-lo:on"}));
  EXPECT_TRUE(waitSteamIdle());
}

TEST(SteamRequest, ASecondSetWhileOneRunsIsIgnored) {
  FakeSteam fake;
  fake.install(kDir, kDir);
  std::string f = fake.config(kDir, "1");
  fake.put(f, kOff);
  fake.running = true;
  fake.exitAfterMs = 0;
  std::mutex gate;
  gate.lock();
  fake.onHidden = [&] { std::lock_guard hold(gate); };  // the first run waits here until released
  Answers answers;
  ASSERT_TRUE(steamRequest("steam-lo-set", fake, answers.post()));
  EXPECT_EQ(answers.waitFor(1), std::vector<std::string>{"steam-lo:wait"});
  EXPECT_TRUE(steamLOBusy());
  EXPECT_TRUE(steamRequest("steam-lo-set", fake, answers.post()));  // taken, and ignored
  gate.unlock();
  EXPECT_EQ(answers.waitFor(2), (std::vector<std::string>{"steam-lo:wait", "steam-lo:on"}));
  EXPECT_TRUE(waitSteamIdle());
  EXPECT_FALSE(steamLOBusy());
  // A run that should never have started gives no sign to wait for: give a stray one room to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answers.got().size(), 2u);
  EXPECT_EQ(fake.calls.size(), 2u);  // one shutdown, one restart
}

}  // namespace
}  // namespace bh
