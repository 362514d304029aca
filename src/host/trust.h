#pragma once
// Which documents in the view the host listens to. The view may show any site (a link clicked in
// the voice page, a script navigating elsewhere, the sign-in pages of another site), so page
// messages, device permissions and external programs are granted only to:
//   - the program's own pages: file addresses inside the installation's "app" folder, or the
//     two carried pages ("setup.html", "index.html") in the setup folder by their exact names
//     (the setup page alone also reaches the setup window's owner);
//   - documents of the voice origin: the scheme, host and port of the voice page that the
//     launcher page opened.
// The launcher page asks for a server ("open:" message with a voice link) and the host navigates
// there itself: the origin of that link is the announced origin, the one the user chose. Only
// that navigation begins a sign-in chain: its redirect hops, the pages it commits (a panel's
// sign-in with another site) and the new-document navigations those pages start belong to it and
// get nothing. A document of the chain that commits at a voice link becomes the trusted voice
// page only when it is on the announced origin or its navigation's hops passed through the
// announced origin (a panel that redirects to its own voice host); the chain ends there. History
// steps and reloads neither begin nor continue a chain, an error page is never trusted, and the
// launcher shown again ends any chain and the voice origin with it.
// A voice link's path proves nothing by itself: any site can serve such a path.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/routing.h"

namespace bh {

// The Windows path a "file:///C:/..." or "file://server/share/..." address names (decoded, "\"
// separators), when it is a plain file address without "." or ".." steps; query and fragment are
// ignored.
std::optional<std::string> localPathOf(std::string_view address);

// "https://host[:port]" of an https address, host in lower case and the default port dropped;
// empty for anything else. Only the authority is read: a path, query or fragment that a URL
// parser would refuse (a "%" that starts no escape) does not hide the origin.
std::string httpsOrigin(std::string_view address);

// The host name an address shows to the user (lower case, without port or user), or the scheme
// when it has none ("file", "about"); empty when it is not an address.
std::string displayHost(std::string_view address);

// An https address with a host whose path is any text, "/g/", digits, "/voice" and at most one "/".
bool isVoiceLink(std::string_view address);

// Permission kinds of the runtime that the voice page may have (COREWEBVIEW2_PERMISSION_KIND's
// microphone, camera, notifications and clipboard read; no SDK header of the runtime is used, so
// the stand-in in the Wine tests answers with the same numbers).
inline constexpr int kPermMicrophone = 1, kPermCamera = 2, kPermNotifications = 4, kPermClipboardRead = 6;

// The launcher page's message naming the server it asks the host to open, and the same ask when
// the page opens the last server by itself as it loads (no click): only that one is tried again
// when it ends on an error page (the program started with Windows before the network was up).
inline constexpr std::string_view kOpeningPrefix = "open:";
inline constexpr std::string_view kAutoOpeningPrefix = "auto:";

// Who asked for a new window, as far as the trust chain tells: the trusted voice page, the top
// document of a sign-in chain under way (a panel's sign-in with another site), or anyone else.
enum class Opener { voicePage, signInChain, other };

// What becomes of a new-window request. popup: left to the runtime, which opens its own popup
// window of the same profile, so a sign-in popup reaches its opener and closes back into the flow
// (a sign-in in the system's browser could never return). external: the system's browser, like
// a link that opens a new tab. blocked: nothing at all.
enum class NewWindowAction { popup, external, blocked };

struct NewWindowAsk {
  Opener opener = Opener::other;
  bool userInitiated = false;
  std::string_view uri;
  bool features = false;         // window.open named a size or a position: a popup, not a tab
  bool externalAllowed = false;  // PageTrust::externalLaunchAllowed for the frame that asked
};
NewWindowAction newWindowAction(const NewWindowAsk& ask);

// How a navigation came about (COREWEBVIEW2_NAVIGATION_KIND: reload 0, back or forward 1,
// new document 2).
enum class NavKind { reload = 0, backOrForward = 1, newDocument = 2 };

class PageTrust {
 public:
  // The two folders of the program's pages, as Windows paths.
  PageTrust(std::string appFolder, std::string setupFolder);

  Sender senderOf(std::string_view source) const;
  bool isLauncher(std::string_view address) const;
  // The document at `address` belongs to the trusted voice page (its origin): what it asked for
  // (keys, ducking, the overlay) ends when it is no longer the top document.
  bool isVoicePage(std::string_view address) const;

  // A page message. `taken` when it is the launcher page's "open:"; `address` is then the voice
  // link the host is to navigate to, or empty when the launcher named anything else. Anyone
  // else's "open:" is left to the routing, which drops it.
  struct Opening {
    bool taken = false;
    std::string address;
    bool automatic = false;  // the launcher's own open of the last server, not a click
  };
  Opening opening(std::string_view source, std::string_view text);

  // The host navigates again to the voice link that the launcher opened automatically and that
  // ended on an error page: that navigation begins a sign-in chain as the first one would have.
  // Nothing is armed for anything but a voice link.
  void reopening(std::string_view link);

  // A navigation of the top document starts (each redirect hop again, with `redirected`).
  void navigationStarting(std::string_view address, bool redirected, uint64_t navigationId, NavKind kind);
  // A navigation committed a new top document at `address` (the runtime's content-loading moment,
  // before any of its scripts run); `errorPage` when it is the runtime's own error page.
  void documentCommitted(std::string_view address, uint64_t navigationId, bool errorPage = false);

  // The top document is the trusted voice page: what it asked for (keys, ducking, the overlay)
  // ends when another document commits.
  bool voiceShowing() const;
  // The top document is the runtime's error page.
  bool errorShowing() const { return topError_; }
  // The top document is one of the program's pages or of the voice origin: it draws the window's
  // caption itself. Any other gets the host's strip with its host name.
  bool ownShowing() const;

  // A history step (a side mouse button, the runtime's own keys) would take the trusted voice
  // page away while the user is in a call: false when it is to be cancelled. The page's own
  // script stepping back is not the user's gesture and goes ahead.
  bool historyStepAllowed(NavKind kind, bool userInitiated) const;

  // True when a permission request of a document at `address` is to be allowed; otherwise the
  // runtime decides. The top document must be the trusted voice page too: a frame of the voice
  // origin inside another site gets nothing.
  bool permissionAllowed(std::string_view address, int kind) const;

  // A new window or a steam:/mailto: launch asked for by the frame whose document is at `from`:
  // an external program opens only for a trusted frame in a trusted top document and a user's
  // gesture.
  bool externalLaunchAllowed(std::string_view from, bool userInitiated) const;

  // The opener a new-window request from the frame whose document is at `from` counts as: a
  // frame of the voice origin while the voice page is on top, or a document of the top
  // document's origin while a sign-in chain's page is on top (not an advert's frame on it).
  Opener openerOf(std::string_view from) const;

 private:
  bool trustedOrigin(std::string_view address) const;
  Sender senderAlways(std::string_view source) const;  // senderOf, error page or not
  // What a file address is to the program, for the latest one asked about.
  struct LocalFacts {
    std::string address;
    Sender sender = Sender::untrusted;
    bool launcher = false;
  };
  const LocalFacts& localFacts(std::string_view address) const;

  std::string app_, setup_;
  // The carried pages' paths, made once: every event's address is compared with them.
  std::string launcherPath_, setupPagePath_, setupIndexPath_;
  std::string voiceOrigin_;
  std::optional<std::string> announced_;  // the launcher's voice link, until its navigation starts
  std::string announcedOrigin_;           // the origin the user chose, until the launcher shows again
  bool chain_ = false;                    // a sign-in chain is under way
  bool chainShowing_ = false;             // the top document is one of the chain's
  uint64_t chainNavigation_ = 0;          // the chain's navigation in progress
  bool viaAnnounced_ = false;             // that navigation has been on the announced origin
  std::string topOrigin_;                 // the top document's https origin, or empty
  bool topLocalOwn_ = false;              // the top document is one of the program's own pages
  bool topError_ = false;                 // the top document is an error page
  // The file addresses asked about last: the launcher's, the setup folder's two pages and a file
  // link the view went to come up in turn.
  mutable std::array<LocalFacts, 4> memo_;
  // The https origin of the address asked about last: one event asks about its document's
  // address several times (sender, permission, launch).
  mutable std::string originAddress_, origin_;
};

}  // namespace bh
