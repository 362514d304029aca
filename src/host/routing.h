#pragma once
// Where a page message goes, and which addresses may leave the web view for the system's own
// handlers. Matching is byte-exact and case-sensitive throughout.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Queues a text for the page. Any thread may call it, and a feature's task may keep a copy.
using postFn = std::function<void(std::string)>;

// One word of the host's feature list, the answer to "keys-hello", and its place in that list.
// Pages read the answer as one text, so a word keeps the place it was given and a new one takes
// the next free place.
struct FeatureWord {
  int place;
  std::string_view word;
};

// One feature's page messages (the overlay, the voice helpers, Steam): each feature routes its own
// and says what it offers. Every member is pure, so a feature that leaves one out cannot be built.
class FeatureRoute {
 public:
  virtual ~FeatureRoute() = default;
  // The words this feature adds to the feature list.
  virtual std::span<const FeatureWord> words() const = 0;
  // What the page must know at once when it greets the host, said after the feature list.
  virtual void greet(const postFn& post) = 0;
  // Handles the text when it is one of this feature's messages; false when it is not.
  virtual bool take(const std::string& text, const postFn& post) = 0;
  // The page's renderer or the whole runtime failed: what the page had asked of this feature ends
  // as if it had said so.
  virtual void pageGone() = 0;
  // The user's session ends (log-off, shutdown) while the window runs; the system may end the
  // process right after.
  virtual void sessionEnd() = 0;
  // The main window lost activation: another program has the keyboard now.
  virtual void deactivated(const postFn& post) = 0;
};

// "feat:" and the words of every feature, in place order, joined by ",".
std::string featureList(const std::vector<FeatureRoute*>& features);

// The handlers a message can reach, tested in this order.
struct Routes {
  std::function<void(const Command&)> window;
  std::vector<FeatureRoute*> features;            // tried in order; none of them null
  postFn post;                                    // the page's answers
  std::function<void(const std::string&)> owner;  // absent for the main window
  // Not a page message: the process's own clean-up when the user's session ends.
  std::function<void()> sessionEnd;
  // Not a page message either: the page's renderer or the whole runtime failed.
  std::function<void()> pageGone;
  // Not a page message: the main window lost activation (another program has the keyboard).
  std::function<void()> deactivated;
};

// Routes to the features, in that order, answering through post; sessionEnd, pageGone and
// deactivated reach every feature.
Routes routesOf(std::vector<FeatureRoute*> features, postFn post);

// greeting: the page's "keys-hello", answered with "keys-ok", the feature list and what each
// feature adds; feature: one of the features took the message.
enum class Routed { dropped, window, greeting, feature, owner };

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
