#pragma once
// What the user relies on after an installation or a removal, read back through the system's own
// functions, not taken from a tool's exit code: a tool that is blocked (an App Control policy,
// PowerShell in Constrained Language Mode), missing, or that ends "successfully" having done
// nothing leaves its step undone. Each step found undone is done here in process; what still
// cannot be done is handed back with the system's reason, for the user to be told.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "install/plan.h"

namespace bh {

// The user's Start menu programs folder and desktop (their known folders), or empty.
std::string programsFolder();
std::string desktopFolder();

// After the installation's tools: every value of installValues and each shortcut asked for
// ("Brenthollow.lnk" in the programs folder, and on the desktop with `desktop`). Returns what is
// still missing.
std::vector<Error> completeInstallation(std::string_view exe, std::string_view folder, bool desktop, bool autostart,
                                        std::string_view makerURL);

// After the removal's tools: the link handler's key, the Apps entry's key, the Run value and the
// two shortcuts. Returns what is still there.
std::vector<Error> completeRemoval();

// True while the Apps entry's key is there (the list of installed programs may name the folder).
bool appsEntryPresent();

}  // namespace bh
