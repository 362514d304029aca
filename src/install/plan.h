#pragma once
// What an installation, a removal and the browser fallback run, as texts: reg.exe argument
// lists, PowerShell scripts, cmd.exe commands, browser arguments and the page address. Built here
// without any system call, so each is checked byte for byte; the *_win files only run them.
#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/cmdline.h"
#include "base/error.h"
#include "base/identity.h"

namespace bh {

// How long each kind of child may take before it is ended and its run counts as failed. Each is
// many times what the job takes on a slow, busy machine; a child past it is hung (PowerShell
// waiting on a broken WMI, say), and waiting longer would only keep the user looking at nothing.
struct ChildLimits {
  std::chrono::milliseconds reg{30'000};         // one registry write or delete
  std::chrono::milliseconds powershell{90'000};  // PowerShell's start-up and one script
};
// The limits in force: the defaults above (tests that let a child hang shorten them through
// plan_testing.h).
const ChildLimits& childLimits();

// A program named without a folder (found on the system's search path) and its arguments.
struct Child {
  std::string program;
  Args args;
  bool operator==(const Child&) const = default;
  std::chrono::milliseconds limit() const {
    return program == "powershell.exe" ? childLimits().powershell : childLimits().reg;
  }
};

// What putting a new executable in place needs of the file system.
struct PlaceFs {
  virtual ~PlaceFs() = default;
  virtual bool exists(const std::string& path) = 0;
  // Renames `from` to `to`; with `replace` an existing `to` is replaced.
  virtual std::expected<void, Error> move(const std::string& from, const std::string& to, bool replace) = 0;
  virtual void remove(const std::string& path) = 0;
  virtual void pause(std::chrono::milliseconds ms) = 0;
};

// A virus scanner holds a new executable for a moment after it is written; the rename that puts
// it in place is tried this often, this far apart (about 5 s in all).
inline constexpr int kPlaceTries = 25;
inline constexpr std::chrono::milliseconds kPlaceRetry{200};

// Moves dest + ".new" onto dest. A dest that cannot be replaced (a running executable) is moved
// aside to dest + ".old" first; a dest that cannot even be moved fails at once with a "replace"
// error. The rename is retried while something holds the new file; when it never succeeds, the
// moved-aside file is put back, so dest never ends up missing, and the ".new" file is removed.
std::expected<void, Error> putInPlace(PlaceFs& fs, const std::string& dest);

inline constexpr std::string_view kUninstallKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brenthollow";
inline constexpr std::string_view kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kSchemeKey = "HKCU\\Software\\Classes\\zindrel";
inline constexpr std::string_view kOldUninstallKey =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KelderwynVoice";

// A text as a single-quoted PowerShell literal. PowerShell ends such a literal at any of its five
// single-quote characters (' and the typographic ‘ ’ ‚ ‛), so each of them is doubled.
std::string psq(std::string_view text);
// UTF-16LE of the script (invalid UTF-8 as U+FFFD), in Base64: what -EncodedCommand expects.
std::string encodedCommand(std::string_view script);
// The arguments of powershell.exe for a script.
Args powershellArgs(std::string_view script);
Child regChild(Args args);
Child powershellChild(std::string_view script);

// The shortcut script: "Brenthollow.lnk" in the programs folder (and on the desktop when asked),
// then the old product's "Kelderwyn Voice.lnk" removed from both.
std::string shortcutScript(std::string_view exe, std::string_view folder, bool desktop);
// One registry value an installation writes (under HKEY_CURRENT_USER), and what the user loses
// while it is missing.
struct RegItem {
  std::string key;    // "HKCU\..."
  std::string name;   // empty: the key's default value
  std::string data;   // a REG_DWORD as its decimal digits
  bool dword = false;
  std::string part;   // "the zindrel: link handler", "the Apps entry", "the start with Windows"
  bool operator==(const RegItem&) const = default;
};
inline constexpr std::string_view kLinkHandlerPart = "the zindrel: link handler";
inline constexpr std::string_view kAppsEntryPart = "the Apps entry";
inline constexpr std::string_view kAutostartPart = "the start with Windows";
inline constexpr std::string_view kShortcutName = "Brenthollow.lnk";

// Every value an installation writes, in the order it writes them: the URL scheme, the uninstall
// entry, and the Run value when chosen. After the tools have run, each is read back; one that is
// missing or differs is written in process.
std::vector<RegItem> installValues(std::string_view exe, std::string_view folder, bool autostart,
                                   std::string_view makerURL);
// reg.exe's arguments that write the value.
Args regAddArgs(const RegItem& item);
// "HKCU\Software\x" as the path below HKEY_CURRENT_USER ("Software\x"); empty for any other root.
std::string belowCurrentUser(std::string_view key);
// The one error that lists what an installation or removal could not put in place or take away.
Error missingError(std::string_view op, const std::vector<Error>& missing);

// The children an installation runs once its files are in place, in order: the URL scheme, the
// uninstall entry, the shortcut script, the Run value when chosen, the old product's entry.
std::vector<Child> installChildren(std::string_view exe, std::string_view folder, bool desktop, bool autostart,
                                   std::string_view makerURL);
// The old product's folder: "Kelderwyn Voice" beside the installation folder.
std::string oldProductFolder(std::string_view folder);
// A folder that may be handed to cmd.exe inside double quotes: a full path that holds no quote.
bool cmdSafeFolder(std::string_view folder);
// cmd.exe text that removes a folder with everything in it, silently.
std::string rmdirCommand(std::string_view folder);

// The uninstaller's script: stops the browsers and web views whose command line names the
// installation folder and every "Brenthollow.exe" except this process, then removes the shortcuts.
std::string stopScript(std::string_view folder, unsigned long pid);
// The children of a removal, in order: the script, then the three reg.exe deletions.
std::vector<Child> uninstallChildren(std::string_view folder, unsigned long pid);
// cmd.exe text that waits about two seconds (three pings, one second apart), then removes the folder.
std::string delayedRemoveCommand(std::string_view folder);

// The six places of Microsoft Edge and then Google Chrome, under the roots that are set.
std::vector<std::string> browserCandidates(std::string_view programFilesX86, std::string_view programFiles,
                                           std::string_view localAppData);
// The launcher page in the installation folder as a file address, with "#open=..." and "welcome=1".
std::string launchURL(std::string_view folder, std::string_view target, bool welcome);
// The browser's arguments: app mode on the page, a profile in the installation folder.
Args browserArgs(std::string_view pageURL, std::string_view folder);
// rundll32's arguments that open an address in the default browser.
Args openInDefaultBrowserArgs(std::string_view address);

}  // namespace bh
