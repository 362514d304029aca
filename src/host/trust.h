#pragma once
// Which documents in the view the host listens to. The view may show any site (a link clicked in
// the voice page, a script navigating elsewhere), so page messages and device permissions are
// honoured only for:
//   - the program's own pages: file addresses inside the installation's "app" folder or the
//     setup folder (the setup page alone also reaches the setup window's owner);
//   - documents of the voice origin: the scheme, host and port of the voice page the launcher
//     page sent the view to, that is an https voice-link navigation that started while the
//     launcher page was the current document, followed through that navigation's redirects.
// A voice link's path proves nothing by itself: any site can serve such a path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/routing.h"

namespace bh {

// The local Windows path a "file:///C:/..." address names (decoded, "\" separators), when it is
// a plain local file address without "." or ".." steps; query and fragment are ignored.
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

class PageTrust {
 public:
  // The two folders of the program's pages, as Windows paths.
  PageTrust(std::string appFolder, std::string setupFolder);

  Sender senderOf(std::string_view source) const;
  bool isLauncher(std::string_view address) const;

  // A navigation of the view starts: `current` is the document shown at that moment.
  void navigationStarting(std::string_view address, bool redirected, uint64_t navigationId, std::string_view current);

  // True when a permission request is to be allowed; otherwise the runtime decides.
  bool permissionAllowed(std::string_view address, int kind) const;

 private:
  bool inside(std::string_view address, const std::string& folder) const;

  std::string app_, setup_;
  std::string voiceOrigin_;
  bool following_ = false;  // a launcher-started voice navigation whose redirects are followed
  uint64_t followedId_ = 0;
};

}  // namespace bh
