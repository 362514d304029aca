#pragma once
// The installation subsystem's operations, as start-up calls them. Declared here without Windows
// types; defined in the *_win.cpp files of this folder. Where the installation lives is the
// product's identity (base/identity.h).
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "host/routing.h"
#include "install/setup.h"

namespace bh {

// Writes the six carried web files into folder (created with its parents).
std::expected<void, Error> writeWebTo(const std::string& folder);
// writeWebTo of the installation's "app" folder.
std::expected<void, Error> writeWeb();
// Puts a copy of the running executable at dest. A running copy there is moved aside to ".old".
std::expected<void, Error> copySelf(const std::string& dest);
// Asks every other process that owns a host window (the window class of base/identity.h) to quit
// the clean way, waits a little, then terminates what is left.
void closeOldInstances();
// Installs the running copy for the user; the value is "fresh" (no installed copy existed before).
std::expected<bool, Error> install(bool desktop, bool autostart);
// Asks, removes the installation and tells the user. `beforeRemoving` runs once the running copies
// have quit (or, deaf to the question, been stopped) and before the folder goes: what they left
// behind is still there to act on. It returns the programs whose audio may still be lowered, which
// the notice names.
void uninstall(const std::function<std::vector<std::string>()>& beforeRemoving = {});
// The Microsoft Edge or Google Chrome executable to show the launcher page with, or empty.
std::string browser();
// Opens the launcher page in Microsoft Edge or Google Chrome in app mode.
void launch(const std::string& target, bool welcome);
// The setup window of a downloaded copy; returns when it is over. Its page's messages reach the
// setup flow and, before it, the caller's `routes` (the voice features and the Steam switch).
SetupOutcome setupFlow(const std::string& target, Routes routes);

}  // namespace bh
