#pragma once
// Where a page message goes, and which addresses may leave the web view for the system's own
// handlers. Matching is byte-exact and case-sensitive throughout.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bh {

// The window commands a page may send.
enum class WinCmd { none, max, min, drag, quit, ring, close, state, ext };

struct Command {
  WinCmd cmd = WinCmd::none;
  std::string_view payload;  // the address after "ext:", unchanged
};

// The window command a message names, or none.
Command windowCommand(std::string_view text);

// Who sent a page message, as far as the host trusts it (see trust.h).
enum class Sender {
  untrusted,  // dropped unanswered
  page,       // one of the program's own pages or the voice page the launcher opened
  setupPage,  // the setup page: also reaches the owner's handler
};

// The handlers a message can reach, tested in this order.
struct Routes {
  std::function<void(const Command&)> window;
  std::function<bool(const std::string&)> hotkey;  // true when taken
  std::function<bool(const std::string&)> steam;   // true when taken
  std::function<void(const std::string&)> owner;   // absent for the main window
  // Not a page message: the process's own clean-up when the user's session ends (log-off,
  // shutdown) while the window runs, since the system may end the process right after.
  std::function<void()> sessionEnd;
  // Not a page message either: the page's renderer or the whole runtime failed, and what the page
  // had asked for (ducking, keys, the overlay) must end as if it had said so.
  std::function<void()> pageGone;
  // Not a page message: the main window lost activation (another program has the keyboard).
  std::function<void()> deactivated;
};

enum class Routed { dropped, window, hotkey, steam, owner };

Routed routeMessage(const std::string& text, Sender from, const Routes& routes);

// Addresses the system may open: "https://", "http://", "steam://", "mailto:" (exact case).
bool externalAllowed(std::string_view address);

// The form of an allowed address that is handed to the system: it must parse as a URL, and it is
// written out again with every byte that a URL cannot carry as it stands (blanks, quotes, control
// and non-ASCII bytes, a "%" that starts no escape) percent-escaped. The shell puts the address
// into the handler's command line, so a quote or blank left in it would make extra arguments for
// the mail program or the Steam client. Nothing for an address that is not allowed.
std::optional<std::string> externalAddress(std::string_view address);

// What happens to a navigation the view is about to start: addresses of other programs never load
// in the view. "steam:" and "mailto:" may go to their program; a "zindrel:" link would hand the
// page to this program as a server through its own link handler, and game-client links are only
// stopped.
enum class NavAction { proceed, cancelAndOpen, cancel };
NavAction navigationAction(std::string_view address);

// The largest copy-data message taken; a launcher address with a voice link is far smaller.
inline constexpr std::size_t kMaxCopyData = 4096;

// The address a second start handed over, when it is one the window may load: the launcher
// page's own address, alone or with a fragment. Anything else gives nothing.
std::optional<std::string> copyDataAddress(const void* bytes, std::size_t count, std::string_view launcherURL);

}  // namespace bh
