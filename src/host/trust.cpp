#include "host/trust.h"

#include <algorithm>

#include "base/text.h"
#include "base/url.h"

namespace bh {

namespace {

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// A server name as a UNC path may carry it: nothing that could add a step, a port or a user.
bool plainServerName(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'))
      return false;
  return host != "." && host != "..";
}

// "/C:/dir/file": a drive letter is required.
bool startsWithDrive(std::string_view p) {
  if (p.size() < 4 || p[0] != '/' || p[2] != ':' || p[3] != '/') return false;
  char drive = p[1];
  return (drive >= 'a' && drive <= 'z') || (drive >= 'A' && drive <= 'Z');
}

}  // namespace

std::optional<std::string> localPathOf(std::string_view address) {
  if (!startsWithFold(address, "file:")) return std::nullopt;  // most addresses: no parse needed
  auto u = parseUrl(address);
  if (!u || u->scheme != "file" || u->hasUser) return std::nullopt;
  std::string path;
  std::size_t start = 0;
  if (u->host.empty()) {
    if (!startsWithDrive(u->path)) return std::nullopt;
    path = u->path.substr(1);  // "C:/dir/file"
    start = 3;
  } else {
    // "file://server/share/dir/file" -> "\\server\share\dir\file".
    if (!plainServerName(u->host) || u->path.size() < 2 || u->path[0] != '/' || u->path[1] == '/') return std::nullopt;
    path = "//" + u->host + u->path;
    start = 2 + u->host.size() + 1;
  }
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // Any "." or ".." step could lead out of a folder that the plain text seems to be inside.
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string_view step(path.data() + start, end - start);
    if (step == "." || step == "..") return std::nullopt;
    start = end + 1;
  }
  return path;
}

namespace {

// A host name of letters, digits, "-" and ".", with a port of digits or none: nothing in it that
// the URL parser would decode or refuse.
bool plainAuthority(std::string_view a) {
  std::size_t colon = a.find(':');
  std::string_view name = a.substr(0, colon);
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  if (colon == std::string_view::npos) return true;
  std::string_view port = a.substr(colon + 1);
  return std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
}

// The address up to its query or fragment: what a voice link's path is read from.
std::string_view beforeQuery(std::string_view address) {
  return address.substr(0, std::min(address.find('?'), address.find('#')));
}

// Writes the https origin of an address into `origin` (empty for anything else), in the room it
// already has: every event asks for the origin of its document, and the trust keeps the latest.
void writeHttpsOrigin(std::string_view address, std::string& origin) {
  origin.clear();
  if (!startsWithFold(address, "https://")) return;
  // The authority alone: it ends at the first "/", "?" or "#" (a "\" too, as browsers read it).
  std::string_view rest = address.substr(8);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  constexpr std::size_t hostAt = 8;
  origin.assign("https://").append(authority);
  // A plain name and port reads as the parser would read it; anything else is left to the parser.
  if (!plainAuthority(authority)) {
    auto u = parseUrl(origin);
    if (!u || u->scheme != "https" || u->host.empty()) {
      origin.clear();
      return;
    }
    origin.replace(hostAt, std::string::npos, u->host);
  }
  for (std::size_t i = hostAt; i < origin.size(); ++i) origin[i] = lowerAscii(origin[i]);
  if (origin.ends_with(":443")) origin.resize(origin.size() - 4);
  if (origin.ends_with(':')) origin.pop_back();
  if (origin.size() == hostAt || origin[hostAt] == ':') origin.clear();
}

}  // namespace

std::string httpsOrigin(std::string_view address) {
  std::string origin;
  writeHttpsOrigin(address, origin);
  return origin;
}

std::string displayHost(std::string_view address) {
  std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme = asciiLower(address.substr(0, colon));
  if (!std::ranges::all_of(scheme, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }))
    return {};
  std::string_view rest = address.substr(colon + 1);
  if (!rest.starts_with("//")) return scheme;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  auto u = parseUrl(scheme + "://" + std::string(authority));
  if (!u || u->host.empty()) return scheme;
  std::string host = asciiLower(u->host);
  if (host.front() != '[') host = host.substr(0, host.find(':'));
  else host = host.substr(0, host.find(']') + 1);
  return host;
}

namespace {

// The text ends as a voice link's path does: "/g/", digits, "/voice" and at most one "/".
bool endsAsVoicePath(std::string_view p) {
  if (p.ends_with('/')) p.remove_suffix(1);
  if (!p.ends_with("/voice")) return false;
  p.remove_suffix(6);
  std::size_t digits = 0;
  while (digits < p.size() && p[p.size() - 1 - digits] >= '0' && p[p.size() - 1 - digits] <= '9') ++digits;
  if (digits == 0) return false;
  p.remove_suffix(digits);
  return p.ends_with("/g/");
}

// The path of an https address (up to its query or fragment) when the address is plain: a plain
// name and port, and no escape or control byte before the query. The URL parser reads such an
// address as written, so its path is the text after the authority; any other address is left to
// the parser.
std::optional<std::string_view> plainHttpsPath(std::string_view address) {
  if (!startsWithFold(address, "https://")) return std::nullopt;
  std::string_view rest = beforeQuery(address).substr(8);
  if (rest.find('%') != std::string_view::npos) return std::nullopt;
  if (std::ranges::any_of(rest, [](unsigned char c) { return c < 0x20 || c == 0x7F; })) return std::nullopt;
  std::size_t slash = rest.find('/');
  if (!plainAuthority(rest.substr(0, slash))) return std::nullopt;
  return slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
}

}  // namespace

// The launcher asks for each server it opens, and each commit of a sign-in chain is asked about:
// the plain addresses these mostly are need no parsing.
bool isVoiceLink(std::string_view address) {
  if (auto path = plainHttpsPath(address)) return endsAsVoicePath(*path);
  if (httpsOrigin(address).empty()) return false;
  auto u = parseUrl(beforeQuery(address));
  return u && endsAsVoicePath(u->path);
}

PageTrust::PageTrust(std::string appFolder, std::string setupFolder)
    : app_(withSlash(std::move(appFolder))), setup_(withSlash(std::move(setupFolder))) {
  // A folder of "\" or none holds no page of the program.
  if (app_.size() > 1) launcherPath_ = app_ + "index.html";
  if (setup_.size() > 1) {
    setupPagePath_ = setup_ + "setup.html";
    setupIndexPath_ = setup_ + "index.html";
  }
}

const PageTrust::LocalFacts& PageTrust::localFacts(std::string_view address) const {
  // The launcher's address comes up again and again (each event, each message): read it once.
  for (const LocalFacts& m : memo_)
    if (m.address == address && !address.empty()) return m;
  // The oldest entry is read anew.
  std::rotate(memo_.begin(), memo_.end() - 1, memo_.end());
  LocalFacts& m = memo_[0];
  m.address.assign(address);
  m.sender = Sender::untrusted;
  m.launcher = false;
  if (auto path = localPathOf(address)) {
    auto in = [&](const std::string& folder) {
      return folder.size() > 1 && path->size() > folder.size() && startsWithFold(*path, folder);
    };
    auto is = [&](const std::string& page) { return !page.empty() && equalFold(*path, page); };
    // The setup folder lies in the temporary folder, where other programs put files too: only
    // the carried pages written there, by their exact names, are the program's own.
    if (is(setupPagePath_)) m.sender = Sender::setupPage;
    else if (in(app_) || is(setupIndexPath_)) m.sender = Sender::page;
    m.launcher = is(launcherPath_);
  }
  return m;
}

bool PageTrust::isLauncher(std::string_view address) const {
  return startsWithFold(address, "file:") && localFacts(address).launcher;
}

bool PageTrust::trustedOrigin(std::string_view address) const {
  if (topError_ || voiceOrigin_.empty()) return false;
  if (address != originAddress_ || originAddress_.empty()) {
    originAddress_.assign(address);
    writeHttpsOrigin(address, origin_);
  }
  return origin_ == voiceOrigin_;
}

Sender PageTrust::senderOf(std::string_view source) const {
  // The runtime's error page shows at the address that failed: it is nobody's page.
  if (topError_) return Sender::untrusted;
  return senderAlways(source);
}

Sender PageTrust::senderAlways(std::string_view source) const {
  if (startsWithFold(source, "file:")) return localFacts(source).sender;
  if (trustedOrigin(source)) return Sender::page;
  return Sender::untrusted;
}

bool PageTrust::isVoicePage(std::string_view address) const { return trustedOrigin(address); }

bool PageTrust::voiceShowing() const { return !topError_ && !voiceOrigin_.empty() && topOrigin_ == voiceOrigin_; }

bool PageTrust::ownShowing() const { return !topError_ && (topLocalOwn_ || voiceShowing()); }

bool PageTrust::historyStepAllowed(NavKind kind, bool userInitiated) const {
  return !(kind == NavKind::backOrForward && userInitiated && voiceShowing());
}

PageTrust::Opening PageTrust::opening(std::string_view source, std::string_view text) {
  bool automatic = text.starts_with(kAutoOpeningPrefix);
  if ((!automatic && !text.starts_with(kOpeningPrefix)) || !isLauncher(source)) return {};
  std::string_view address = text.substr(automatic ? kAutoOpeningPrefix.size() : kOpeningPrefix.size());
  // The launcher opens voice links only; anything else it names arms nothing. Blanks and
  // control bytes have no place in the address the launcher writes out.
  bool plain = std::ranges::none_of(address, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
  if (!plain || !isVoiceLink(address)) {
    announced_.reset();
    return {true, {}};
  }
  announced_ = std::string(address);
  return {true, *announced_, automatic};
}

void PageTrust::reopening(std::string_view link) {
  if (isVoiceLink(link)) announced_ = std::string(link);
}

void PageTrust::navigationStarting(std::string_view address, bool redirected, uint64_t id, NavKind kind) {
  if (redirected) {
    // A hop of the chain's navigation through the announced origin vouches for where it ends.
    if (chain_ && id == chainNavigation_ && !announcedOrigin_.empty() && httpsOrigin(address) == announcedOrigin_)
      viaAnnounced_ = true;
    return;
  }
  bool fresh = kind == NavKind::newDocument;
  // The host's own navigation to the launcher's voice link is the next to start after the ask.
  if (announced_ && fresh && address == *announced_) {
    announcedOrigin_ = httpsOrigin(*announced_);
    announced_.reset();
    voiceOrigin_.clear();
    chain_ = true;
    chainShowing_ = false;
    chainNavigation_ = id;
    viaAnnounced_ = true;
    return;
  }
  announced_.reset();
  // A new-document navigation that a chain document starts (a sign-in form sent, a script moving
  // on) stays in the chain. Any other (a link dropped on the window, a history step, a reload, the
  // host's navigation overtaken) leaves it, and the chain is over.
  if (chain_ && chainShowing_ && fresh) {
    chainNavigation_ = id;
    viaAnnounced_ = !announcedOrigin_.empty() && httpsOrigin(address) == announcedOrigin_;
  } else {
    chain_ = false;
  }
}

void PageTrust::documentCommitted(std::string_view address, uint64_t id, bool errorPage) {
  bool inChain = chain_ && id == chainNavigation_;
  chain_ = chainShowing_ = false;
  topError_ = errorPage;
  writeHttpsOrigin(address, topOrigin_);
  topLocalOwn_ = topOrigin_.empty() && senderAlways(address) != Sender::untrusted;
  if (errorPage) return;
  if (isLauncher(address)) {
    // Back at the launcher: whatever it opens next starts afresh.
    voiceOrigin_.clear();
    announced_.reset();
    announcedOrigin_.clear();
    return;
  }
  if (!inChain) return;
  if (isVoiceLink(address) && (topOrigin_ == announcedOrigin_ || viaAnnounced_)) {
    voiceOrigin_ = topOrigin_;
    return;
  }
  chain_ = chainShowing_ = true;
}

bool PageTrust::externalLaunchAllowed(std::string_view from, bool userInitiated) const {
  return userInitiated && senderOf(from) != Sender::untrusted && ownShowing();
}

Opener PageTrust::openerOf(std::string_view from) const {
  if (trustedOrigin(from) && voiceShowing()) return Opener::voicePage;
  if (chainShowing_ && !topOrigin_.empty() && httpsOrigin(from) == topOrigin_) return Opener::signInChain;
  return Opener::other;
}

NewWindowAction newWindowAction(const NewWindowAsk& ask) {
  // Only a click makes a popup: a script's own window.open is what advertising does.
  if (ask.opener != Opener::other && ask.userInitiated && ask.features && !httpsOrigin(ask.uri).empty())
    return NewWindowAction::popup;
  return ask.externalAllowed ? NewWindowAction::external : NewWindowAction::blocked;
}

bool PageTrust::permissionAllowed(std::string_view address, int kind) const {
  switch (kind) {
    case kPermMicrophone:
    case kPermCamera:
    case kPermNotifications:
    case kPermClipboardRead:
      return trustedOrigin(address) && voiceShowing();
    default:
      return false;
  }
}

}  // namespace bh
