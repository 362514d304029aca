#pragma once
// The launch-options switch: finds the Steam installation and every local user's
// localconfig.vdf, answers whether they carry the window arguments, and adds them, with Steam
// shut down and started again around the edit. The decisions live here; the registry, files,
// process list, child programs and sleeping come through steamSys, so they run against a fake
// Steam natively and against the real system in steam_win.cpp.
#include <expected>
#include <functional>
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
  // True while a process named steam.exe runs.
  virtual bool steamRunning() = 0;
  // Runs a program without a window and waits until it exits.
  virtual void hidden(const std::string& program, const std::string& args) = 0;
  // Starts a program hidden and does not wait for it.
  virtual std::expected<void, Error> startDetached(const std::string& program, const std::string& args) = 0;
  virtual void sleepMs(int ms) = 0;
};

using Post = std::function<void(std::string)>;

// The Steam folder (cleaned, with steam.exe in it), or empty text.
std::string steamDir(steamSys& sys);
// Every userdata\<user>\config\localconfig.vdf of the Steam folder, by user folder name.
std::vector<std::string> steamConfigs(steamSys& sys, const std::string& dir);
// "nosteam", "off" or "on".
std::string steamLOState(steamSys& sys);
// Adds the window arguments to every settings file; reports with "steam-lo:" texts through post.
void steamLOEnable(steamSys& sys, const Post& post);

// Routes the page's Steam requests: "steam-lo?" is answered from a short task, "steam-lo-set"
// runs steamLOEnable on a task of its own. A "steam-lo-set" that arrives while a run is under way
// is ignored (no answers), so two runs never edit the files at the same time. `sys` must outlive
// the tasks. False when the text is no Steam request.
bool steamRequest(const std::string& text, steamSys& sys, Post post);
// True while a run started by steamRequest is under way.
bool steamLOBusy();

}  // namespace bh
