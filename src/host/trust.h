#pragma once
// Which documents in the view the host listens to. The view may show any site (a link clicked in
// the voice page, a script navigating elsewhere, the sign-in pages of another site), so page
// messages, device permissions and external programs are granted only to:
//   - the program's own pages: file addresses inside the installation's "app" folder, or the
//     two carried pages ("setup.html", "index.html") in the setup folder by their exact names
//     (the setup page alone also reaches the setup window's owner);
//   - documents of the voice origin: the scheme, host and port of the voice page that the
//     launcher page opened.
// The launcher page names the exact address it is about to open ("open:" message). When that
// navigation starts while the launcher is shown, a sign-in chain begins: its redirect hops, the
// pages it commits (a panel's sign-in with another site) and the navigations those pages start
// belong to it and get nothing. The first document of the chain that commits at a voice link,
// on whatever host, gives the voice origin, and the chain ends there. A chain that ends anywhere
// else gives nothing; the launcher shown again ends any chain and the voice origin with it.
// A voice link's path proves nothing by itself: any site can serve such a path.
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
// empty for anything else.
std::string httpsOrigin(std::string_view address);

// An https address with a host whose path is any text, "/g/", digits, "/voice" and at most one "/".
bool isVoiceLink(std::string_view address);

// Permission kinds of the runtime that the voice page may have (COREWEBVIEW2_PERMISSION_KIND's
// microphone, camera, notifications and clipboard read; no SDK header of the runtime is used, so
// the stand-in in the Wine tests answers with the same numbers).
inline constexpr int kPermMicrophone = 1, kPermCamera = 2, kPermNotifications = 4, kPermClipboardRead = 6;

// The launcher page's message naming the address it opens next.
inline constexpr std::string_view kOpeningPrefix = "open:";

class PageTrust {
 public:
  // The two folders of the program's pages, as Windows paths.
  PageTrust(std::string appFolder, std::string setupFolder);

  Sender senderOf(std::string_view source) const;
  bool isLauncher(std::string_view address) const;
  // The document at `address` belongs to the trusted voice page (its origin): what it asked for
  // (keys, ducking, the overlay) ends when it is no longer the top document.
  bool isVoicePage(std::string_view address) const;

  // A page message: true when it is the launcher page naming the address it opens next, which
  // is then the one navigation that may begin a sign-in chain. Anyone else's "open:" is left to
  // the routing, which drops it.
  bool opening(std::string_view source, std::string_view text);

  // A navigation of the top document starts: `current` is the document shown at that moment.
  void navigationStarting(std::string_view address, bool redirected, uint64_t navigationId, std::string_view current);
  // A navigation committed a new top document at `address` (the runtime's content-loading moment,
  // before any of its scripts run).
  void documentCommitted(std::string_view address, uint64_t navigationId);

  // True when a permission request is to be allowed; otherwise the runtime decides.
  bool permissionAllowed(std::string_view address, int kind) const;

  // A new window or a steam:/mailto: navigation asked for by the document at `from`: an external
  // program opens only for a trusted document and a user's gesture.
  bool externalLaunchAllowed(std::string_view from, bool userInitiated) const;

 private:
  bool inside(std::string_view address, const std::string& folder) const;

  std::string app_, setup_;
  std::string voiceOrigin_;
  std::optional<std::string> announced_;  // the launcher's next address, until its navigation starts
  bool chain_ = false;                    // a sign-in chain is under way
  bool chainShowing_ = false;             // the top document is one of the chain's
  uint64_t chainNavigation_ = 0;          // the chain's navigation in progress
};

}  // namespace bh
