#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/path.h"
#include "base/text.h"
#include "steam/steamlo.h"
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
    touchedWhileRunning |= running;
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

TEST(SteamState, Answers) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;  // one per user; "?" is unreadable
    const char* want;
  };
  const Case cases[] = {
      {"no userdata", {}, "nosteam"},
      {"one set", {kOn}, "on"},
      {"two users, one set", {kOn, kOff}, "off"},
      {"no apps block", {kNoApps}, "off"},
      {"set and unreadable", {kOn, "?"}, "on"},
      {"every file unreadable", {"?", "?"}, "on"},
  };
  for (const Case& c : cases) {
    FakeSteam fake;
    fake.install(kDir, kDir);
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      std::string f = fake.config(kDir, std::to_string(i + 1));
      fake.put(f, c.texts[i]);
      if (c.texts[i] == "?") fake.unreadable.insert(FakeSteam::key(f));
    }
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

TEST(SteamEnable, FilesThatCannotBeEditedAreNotCounted) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault;  // "read", "tmp" (write), "bak" (backup write), "rename"
    const char* want;
    bool edited;
  };
  const Case cases[] = {
      {"no apps block", kNoApps, "", "steam-lo:err", false},
      {"unreadable", kOff, "read", "steam-lo:err", false},
      {"temporary file cannot be written", kOff, "tmp", "steam-lo:err", false},
      {"rename refused", kOff, "rename", "steam-lo:err", false},
      {"backup cannot be written", kOff, "bak", "steam-lo:on", true},
  };
  for (const Case& c : cases) {
    FakeSteam fake;
    fake.install(kDir, kDir);
    std::string f = fake.config(kDir, "1");
    fake.put(f, c.text);
    std::string fault = c.fault;
    if (fault == "read") fake.unreadable.insert(FakeSteam::key(f));
    if (fault == "tmp") fake.unwritable.insert(FakeSteam::key(f + ".qxtmp"));
    if (fault == "bak") fake.unwritable.insert(FakeSteam::key(f + ".qxbak"));
    if (fault == "rename") fake.unrenamable.insert(FakeSteam::key(f));
    fake.running = true;
    fake.exitAfterMs = 0;
    EXPECT_EQ(enable(fake), (std::vector<std::string>{"steam-lo:wait", c.want})) << c.name;
    EXPECT_EQ(fake.at(f), c.edited ? kOn : c.text) << c.name;
    EXPECT_FALSE(fake.has(f + ".qxtmp")) << c.name;
    EXPECT_EQ(fake.calls.back(), "start " + kExe + " -silent") << c.name << ": Steam is started again";
  }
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
