#include "steam/steamlo.h"
#include "steam/steamlo_testing.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "base/path.h"
#include "base/text.h"
#include "steam/vdf.h"

namespace bh {

namespace {

struct regCandidate {
  regRoot root;
  const char* subkey;
  const char* value;
};

constexpr regCandidate kSteamKeys[] = {
    {regRoot::currentUser, "Software\\Valve\\Steam", "SteamPath"},
    {regRoot::localMachine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"},
    {regRoot::localMachine, "SOFTWARE\\Valve\\Steam", "InstallPath"},
};

constexpr int kShutdownPolls = 60;   // of 500 ms: Steam gets 30 s to exit
constexpr int kShutdownPollMs = 500;
constexpr int kSettleMs = 1000;      // after it exited, before its files are touched

std::atomic<bool> enableRunning{false};

// Edits one settings file; true when it now carries the window arguments.
bool enableFile(steamSys& sys, const std::string& path) {
  auto old = sys.readFile(path);
  loNeed need = loNeedOf(old);
  if (need != loNeed::edit) return need == loNeed::carries;
  std::string next = vdfApply(*old);
  // The backup is a courtesy: the edit below is safe without it, so a failure does not stop it.
  (void)sys.writeFile(path + ".qxbak", *old);
  // The new text reaches the disk under another name first, so the settings file is replaced
  // whole or not at all.
  std::string tmp = path + ".qxtmp";
  if (!sys.writeFile(tmp, next) || !sys.replaceFile(tmp, path)) {
    sys.removeFile(tmp);
    return false;
  }
  return true;
}

// How many files carry the arguments and how many can be edited to.
struct loCount {
  int carries = 0, edits = 0;
};
loCount countNeeds(steamSys& sys, const std::vector<std::string>& files) {
  loCount n;
  for (const std::string& f : files) {
    loNeed need = loNeedOf(sys.readFile(f));
    n.carries += need == loNeed::carries;
    n.edits += need == loNeed::edit;
  }
  return n;
}

// True when a file can be made beside the settings file: the edit's own temporary file is
// written and removed again, and nothing of Steam's is touched.
bool canWriteBeside(steamSys& sys, const std::string& path) {
  const std::string tmp = path + ".qxtmp";
  bool written = sys.writeFile(tmp, "").has_value();
  sys.removeFile(tmp);
  return written;
}

}  // namespace

int editableFiles(steamSys& sys, const std::vector<std::string>& files) {
  int n = 0;
  for (const std::string& f : files)
    if (loNeedOf(sys.readFile(f)) == loNeed::edit && canWriteBeside(sys, f)) ++n;
  return n;
}

bool steamInSession(const std::vector<procEntry>& procs, std::uint32_t own, const SessionOf& sessionOf) {
  for (const procEntry& p : procs) {
    if (!equalFold(p.exe, "steam.exe")) continue;
    std::optional<std::uint32_t> session = sessionOf(p.pid);
    if (session && *session == own) return true;
  }
  return false;
}

loNeed loNeedOf(const std::expected<std::string, Error>& text) {
  // A file that cannot be read carries nothing anyone can see, and cannot be edited either.
  if (!text) return loNeed::noPlace;
  vdfLoc loc = vdfLocate(*text);
  if (loc.opts && !loc.opts->sound) return loNeed::noPlace;
  if (loc.opts && hasFlags(loc.opts->val)) return loNeed::carries;
  return vdfApply(*text).empty() ? loNeed::noPlace : loNeed::edit;
}

std::string steamDir(steamSys& sys) {
  for (const regCandidate& c : kSteamKeys) {
    std::string value = sys.regStr(c.root, c.subkey, c.value);
    if (value.empty()) continue;
    std::string dir = cleanPath(value);
    if (sys.isFile(joinPath(dir, "steam.exe"))) return dir;
  }
  return {};
}

std::vector<std::string> steamConfigs(steamSys& sys, const std::string& dir) {
  std::string userdata = joinPath(dir, "userdata");
  std::vector<std::string> users = sys.subfolders(userdata);
  std::sort(users.begin(), users.end());  // byte order: char_traits<char> compares unsigned
  std::vector<std::string> files;
  for (const std::string& user : users) {
    std::string file = joinPath(joinPath(joinPath(userdata, user), "config"), "localconfig.vdf");
    if (sys.isFile(file)) files.push_back(std::move(file));
  }
  return files;
}

std::string steamLOState(steamSys& sys) {
  std::string dir = steamDir(sys);
  if (dir.empty()) return "nosteam";
  std::vector<std::string> files = steamConfigs(sys, dir);
  if (files.empty()) return "nosteam";
  loCount n = countNeeds(sys, files);
  return n.edits == 0 && n.carries > 0 ? "on" : "off";
}

void steamLOEnable(steamSys& sys, const Post& post) {
  std::string dir = steamDir(sys);
  std::vector<std::string> files;
  if (!dir.empty()) files = steamConfigs(sys, dir);
  if (files.empty()) {
    post("steam-lo:nosteam");
    return;
  }
  // Decided before Steam is touched: with nothing to edit, shutting it down would gain nothing.
  if (loCount n = countNeeds(sys, files); n.edits == 0) {
    post(n.carries > 0 ? "steam-lo:on" : "steam-lo:err");
    return;
  }
  // Also before Steam is touched: a settings folder that refuses new files (no rights, a read-only
  // share) would only have Steam shut down and started again for nothing.
  if (editableFiles(sys, files) == 0) {
    post("steam-lo:err");
    return;
  }
  std::string exe = joinPath(dir, "steam.exe");
  bool wasRunning = sys.steamRunning();
  if (wasRunning) {
    post("steam-lo:wait");
    sys.hidden(exe, "-shutdown");
    for (int i = 0; i < kShutdownPolls && sys.steamRunning(); ++i) sys.sleepMs(kShutdownPollMs);
    if (sys.steamRunning()) {
      post("steam-lo:busy");
      return;
    }
    sys.sleepMs(kSettleMs);
  }
  // Read again: Steam writes its settings as it exits.
  int done = 0;
  for (const std::string& f : files)
    if (enableFile(sys, f)) ++done;
  if (wasRunning) (void)sys.startDetached(exe, "-silent");
  post(done > 0 ? "steam-lo:on" : "steam-lo:err");
}

bool steamRequest(const std::string& text, steamSys& sys, Post post) {
  if (text == "steam-lo?") {
    // Read and parsed on the task: every user's settings of a large library take a while, and
    // this is called on the window thread.
    try {
      std::thread([&sys, post = std::move(post)] { post("steam-lo:" + steamLOState(sys)); }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the page gets no answer, as when the host cannot deliver one.
    }
    return true;
  }
  if (text == "steam-lo-set") {
    bool idle = false;
    if (!enableRunning.compare_exchange_strong(idle, true)) return true;  // a run is under way
    try {
      std::thread([&sys, post = std::move(post)] {
        steamLOEnable(sys, post);
        enableRunning = false;
      }).detach();
    } catch (const std::system_error&) {
      enableRunning = false;
    }
    return true;
  }
  return false;
}

bool steamLOBusy() { return enableRunning; }

}  // namespace bh
