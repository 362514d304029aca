#include "host/trust.h"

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

std::string httpsOrigin(std::string_view address) {
  auto u = parseUrl(address);
  if (!u || u->scheme != "https" || u->host.empty()) return {};
  std::string host = asciiLower(u->host);
  if (host.ends_with(":443")) host.resize(host.size() - 4);
  if (host.ends_with(':')) host.pop_back();
  if (host.empty() || host.front() == ':') return {};
  return "https://" + host;
}

bool isVoiceLink(std::string_view address) {
  if (httpsOrigin(address).empty()) return false;
  auto u = parseUrl(address);
  std::string_view p = u->path;
  if (p.ends_with('/')) p.remove_suffix(1);
  if (!p.ends_with("/voice")) return false;
  p.remove_suffix(6);
  std::size_t digits = 0;
  while (digits < p.size() && p[p.size() - 1 - digits] >= '0' && p[p.size() - 1 - digits] <= '9') ++digits;
  if (digits == 0) return false;
  p.remove_suffix(digits);
  return p.ends_with("/g/");
}

PageTrust::PageTrust(std::string appFolder, std::string setupFolder)
    : app_(withSlash(std::move(appFolder))), setup_(withSlash(std::move(setupFolder))) {}

bool PageTrust::inside(std::string_view address, const std::string& folder) const {
  auto path = localPathOf(address);
  return path && folder.size() > 1 && path->size() > folder.size() && startsWithFold(*path, folder);
}

bool PageTrust::isLauncher(std::string_view address) const {
  auto path = localPathOf(address);
  return path && app_.size() > 1 && equalFold(*path, app_ + "index.html");
}

Sender PageTrust::senderOf(std::string_view source) const {
  if (auto path = localPathOf(source); path && setup_.size() > 1) {
    // The setup folder lies in the temporary folder, where other programs put files too: only
    // the carried pages written there, by their exact names, are the program's own.
    if (equalFold(*path, setup_ + "setup.html")) return Sender::setupPage;
    if (equalFold(*path, setup_ + "index.html")) return Sender::page;
  }
  if (inside(source, app_)) return Sender::page;
  std::string origin = httpsOrigin(source);
  if (!origin.empty() && origin == voiceOrigin_) return Sender::page;
  return Sender::untrusted;
}

bool PageTrust::isVoicePage(std::string_view address) const {
  std::string origin = httpsOrigin(address);
  return !origin.empty() && origin == voiceOrigin_;
}

bool PageTrust::opening(std::string_view source, std::string_view text) {
  if (!text.starts_with(kOpeningPrefix) || !isLauncher(source)) return false;
  std::string_view address = text.substr(kOpeningPrefix.size());
  // The launcher opens web addresses only; anything else it names arms nothing.
  if (address.starts_with("https://") || address.starts_with("http://")) announced_ = std::string(address);
  else announced_.reset();
  return true;
}

void PageTrust::navigationStarting(std::string_view address, bool redirected, uint64_t id, std::string_view current) {
  // A redirect hop is part of the navigation it belongs to; what counts is where it commits.
  if (redirected) return;
  if (announced_ && isLauncher(current) && address == *announced_) {
    announced_.reset();
    voiceOrigin_.clear();
    chain_ = true;
    chainShowing_ = false;
    chainNavigation_ = id;
    return;
  }
  // A navigation that a chain document starts (a sign-in form sent, a script moving on) stays in
  // the chain. Any other (a link dropped on the window, a history step, the launcher's navigation
  // overtaken) leaves it, and the chain is over.
  if (chain_ && chainShowing_) chainNavigation_ = id;
  else chain_ = false;
}

void PageTrust::documentCommitted(std::string_view address, uint64_t id) {
  bool inChain = chain_ && id == chainNavigation_;
  chain_ = chainShowing_ = false;
  if (isLauncher(address)) {
    // Back at the launcher: whatever it opens next starts afresh.
    voiceOrigin_.clear();
    announced_.reset();
    return;
  }
  if (!inChain) return;
  if (isVoiceLink(address)) {
    voiceOrigin_ = httpsOrigin(address);
    return;
  }
  chain_ = chainShowing_ = true;
}

bool PageTrust::externalLaunchAllowed(std::string_view from, bool userInitiated) const {
  return userInitiated && senderOf(from) != Sender::untrusted;
}

bool PageTrust::permissionAllowed(std::string_view address, int kind) const {
  if (kind != kPermMicrophone && kind != kPermCamera && kind != kPermNotifications && kind != kPermClipboardRead)
    return false;
  std::string origin = httpsOrigin(address);
  return !origin.empty() && origin == voiceOrigin_;
}

}  // namespace bh
