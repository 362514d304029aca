#pragma once
// The installation subsystem's operations, as start-up and the host window call them.
// Declared here without Windows types; defined in the *_win.cpp files of this folder.
#include <expected>
#include <string>
#include <vector>

#include "base/error.h"

namespace bh {

// %LOCALAPPDATA%\Brenthollow (or %USERPROFILE%\AppData\Local\Brenthollow), computed at every call.
std::string baseDir();
// baseDir joined with "Brenthollow.exe".
std::string installedExe();
// Writes the six carried web files into folder (created with its parents).
std::expected<void, Error> writeWebTo(const std::string& folder);
// writeWebTo of baseDir joined with "app".
std::expected<void, Error> writeWeb();
// Runs a program with no window and waits for it: an error when it cannot be started or ends with
// a non-zero exit code. Each argument reaches the program unchanged. A program named without a
// folder is looked up in the folders of PATH and then the system folder, never in the program's
// own folder or the current folder, where a downloaded copy may find planted files.
std::expected<void, Error> hidden(const std::string& program, const std::vector<std::string>& args);
// reg.exe with these arguments, through hidden.
std::expected<void, Error> reg(const std::vector<std::string>& args);
// A PowerShell script, passed Base64-encoded as UTF-16LE, through hidden (psq is in install/plan.h).
std::expected<void, Error> powershell(const std::string& script);
// Puts a copy of the running executable at dest. A running copy there is moved aside to ".old".
std::expected<void, Error> copySelf(const std::string& dest);
// Terminates every other process that owns a "BrenthollowWindow" window.
void closeOldInstances();
// Installs the running copy for the user; the value is "fresh" (no installed copy existed before).
std::expected<bool, Error> install(bool desktop, bool autostart);
// Asks, removes the installation and tells the user.
void uninstall();
// The Microsoft Edge or Google Chrome executable to show the launcher page with, or empty.
std::string browser();
// Opens the launcher page in Microsoft Edge or Google Chrome in app mode.
void launch(const std::string& target, bool welcome);
// The setup window's own folder: the user's temporary folder joined with "BrenthollowSetup"
// (empty when there is none). The host trusts the setup page only from here.
std::string setupFolder();
// The setup window of a downloaded copy, with its fallbacks; returns when it is over.
void setupFlow(const std::string& target);

}  // namespace bh
