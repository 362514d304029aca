#pragma once
// The launch-options switch: finds the Steam installation and every local user's
// localconfig.vdf, answers whether they carry the window arguments, and adds them, with Steam
// shut down and started again around the edit. The decisions live here; the registry, files,
// process list, child programs and sleeping come through steamSys, so they run against a fake
// Steam natively and against the real system in steam_win.cpp.
#include <expected>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace bh {

enum class regRoot { currentUser, localMachine };

// What the switch needs of the system. Paths are Windows paths in UTF-8.
struct steamSys {
  virtual ~steamSys() = default;
  // A REG_SZ value, or empty text on any error.
  virtual std::string regStr(regRoot root, const std::string& subkey, const std::string& value) = 0;
  // True for an existing file (not a folder).
  virtual bool isFile(const std::string& path) = 0;
  // The names of the folders inside a folder; empty when it cannot be read.
  virtual std::vector<std::string> subfolders(const std::string& folder) = 0;
  virtual std::expected<std::string, Error> readFile(const std::string& path) = 0;
  // Creates or replaces the file and has its bytes on disk before returning.
  virtual std::expected<void, Error> writeFile(const std::string& path, std::string_view bytes) = 0;
  // Renames `from` to `to`, replacing `to`.
  virtual std::expected<void, Error> replaceFile(const std::string& from, const std::string& to) = 0;
  virtual void removeFile(const std::string& path) = 0;
  // True while a process named steam.exe runs in this user's own session.
  virtual bool steamRunning() = 0;
  // Runs a program without a window and waits until it exits, within a limit fit for asking
  // Steam to shut down; one still running then is ended.
  virtual void hidden(const std::string& program, const std::string& args) = 0;
  // Starts a program and does not wait for it; how its windows show is the program's own affair
  // (Steam's "-silent" keeps it in the tray, yet lets a sign-in or update prompt be seen).
  virtual std::expected<void, Error> startDetached(const std::string& program, const std::string& args) = 0;
  virtual void sleepMs(int ms) = 0;
};

using Post = std::function<void(std::string)>;

// One entry of the process list.
struct procEntry {
  std::string exe;  // the executable's file name
  std::uint32_t pid = 0;
};
// The session a process runs in, or nothing when it cannot be learnt.
using SessionOf = std::function<std::optional<std::uint32_t>(std::uint32_t pid)>;
// True when a steam.exe (any case) runs in session `own`. Another logged-on user's Steam is none
// of this user's business: shutting "it" down would stop this user's Steam and wait for theirs.
// A process whose session cannot be learnt is one this user may not even open, so not theirs.
bool steamInSession(const std::vector<procEntry>& procs, std::uint32_t own, const SessionOf& sessionOf);

// What one settings file needs: it carries the window arguments already, it can be edited to
// carry them, or it has no place for them (no apps block, launch options that are not sound, or
// the file cannot be read at all).
enum class loNeed { carries, edit, noPlace };
loNeed loNeedOf(const std::expected<std::string, Error>& text);

// The Steam folder (cleaned, with steam.exe in it), or empty text.
std::string steamDir(steamSys& sys);
// Every userdata\<user>\config\localconfig.vdf of the Steam folder, by user folder name.
std::vector<std::string> steamConfigs(steamSys& sys, const std::string& dir);
// "nosteam", "off" or "on". "off" while some settings file can still be edited to carry the
// window arguments; "on" when none can and at least one carries them; "off" when none carries
// them and none can be made to. Files with no place for them are left out otherwise, so the
// state and the switch agree: "on" is exactly when the switch has nothing to do and succeeds.
std::string steamLOState(steamSys& sys);
// How many of the files need an edit and can have a file written beside them (the edit's
// temporary file, made and removed again to find out).
int editableFiles(steamSys& sys, const std::vector<std::string>& files);
// Adds the window arguments to every settings file; reports with "steam-lo:" texts through post.
// Steam is shut down (and started again) only when some file needs an edit that can be written;
// when none can, the answer is "steam-lo:err" and Steam keeps running.
void steamLOEnable(steamSys& sys, const Post& post);

// Routes the page's Steam requests: "steam-lo?" is read, parsed and answered on a short task, "steam-lo-set"
// runs steamLOEnable on a task of its own. A "steam-lo-set" that arrives while a run is under way
// is ignored (no answers), so two runs never edit the files at the same time. `sys` must outlive
// the tasks. False when the text is no Steam request.
bool steamRequest(const std::string& text, steamSys& sys, Post post);

}  // namespace bh
