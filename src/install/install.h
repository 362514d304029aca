#pragma once
// The installation subsystem's operations, as start-up and the host window call them.
// Declared here without Windows types; defined in the *_win.cpp files of this folder.
#include <expected>
#include <string>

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
// Installs the running copy for the user; the value is "fresh" (no installed copy existed before).
std::expected<bool, Error> install(bool desktop, bool autostart);
// Asks, removes the installation and tells the user.
void uninstall();
// Opens the launcher page in Microsoft Edge or Google Chrome in app mode.
void launch(const std::string& target, bool welcome);
// The setup window of a downloaded copy, with its fallbacks; returns when it is over.
void setupFlow(const std::string& target);

}  // namespace bh
