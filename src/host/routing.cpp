/*
 * Decides what happens to text and addresses arriving from pages or a second start. A page message
 * passes the sender check, then the window commands, the greeting, the features and the owner,
 * stopping at the first that takes it. The address functions below only judge or rewrite strings;
 * acting on the result is left to the caller.
 */
#include "host/routing.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "base/url.h"
#include <utility>

namespace bh {

Command windowCommand(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, WinCmd>, 7> exact{{
      {"max", WinCmd::max},
      {"min", WinCmd::min},
      {"drag", WinCmd::drag},
      {"quit", WinCmd::quit},
      {"ring", WinCmd::ring},
      {"close", WinCmd::close},
      {"state", WinCmd::state},
  }};
  for (auto [name, cmd] : exact)
    if (text == name) return {cmd, {}};
  // The payload is a view into the message, so it is valid only as long as the caller's text.
  if (text.starts_with("ext:")) return {WinCmd::ext, text.substr(4)};
  return {};
}

std::string featureList(const std::vector<FeatureRoute*>& features) {
  std::vector<FeatureWord> all;
  for (const FeatureRoute* f : features) all.insert(all.end(), f->words().begin(), f->words().end());
  // Orders by place alone, so the order in which features were handed in does not decide the
  // list's order.
  std::ranges::sort(all, {}, &FeatureWord::place);
  std::string list = "feat:";
  for (const FeatureWord& w : all) {
    if (&w != &all.front()) list += ',';
    list += w.word;
  }
  return list;
}

Routes routesOf(std::vector<FeatureRoute*> features, postFn post) {
  Routes r;
  r.features = std::move(features);
  r.post = std::move(post);
  // The closures copy the pointer list, not the features, so every feature must outlive the Routes
  // and its copies.
  r.sessionEnd = [f = r.features] {
    for (FeatureRoute* route : f) route->sessionEnd();
  };
  r.pageGone = [f = r.features] {
    for (FeatureRoute* route : f) route->pageGone();
  };
  r.deactivated = [f = r.features, post = r.post] {
    for (FeatureRoute* route : f) route->deactivated(post);
  };
  return r;
}

Routed routeMessage(const std::string& text, Sender from, const Routes& routes) {
  if (from == Sender::untrusted) return Routed::dropped;
  // Tested before the features, so none of them can claim a window command's word. The message
  // counts as handled even when no window handler is set.
  if (Command c = windowCommand(text); c.cmd != WinCmd::none) {
    if (routes.window) routes.window(c);
    return Routed::window;
  }
  // The voice page greets the host. A window given no features has nothing to offer and stays
  // silent.
  if (text == "keys-hello" && !routes.features.empty()) {
    routes.post("keys-ok");
    routes.post(featureList(routes.features));
    for (FeatureRoute* f : routes.features) f->greet(routes.post);
    return Routed::greeting;
  }
  for (FeatureRoute* f : routes.features)
    if (f->take(text, routes.post)) return Routed::feature;
  // The owner's handler serves the setup page only.
  if (routes.owner && from == Sender::setupPage) {
    routes.owner(text);
    return Routed::owner;
  }
  return Routed::dropped;
}

bool externalAllowed(std::string_view a) {
  return a.starts_with("https://") || a.starts_with("http://") || a.starts_with("steam://") ||
         a.starts_with("mailto:");
}

std::optional<std::string> externalAddress(std::string_view a) {
  if (!externalAllowed(a) || !parseUrl(a)) return std::nullopt;
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto b = static_cast<unsigned char>(a[i]);
    // A "%" stays only when two hex digits follow: "%20" is kept, while "%2G" becomes "%252G".
    // Keeping valid escapes avoids encoding them twice.
    bool escape = b <= 0x20 || b >= 0x7F || std::string_view("\"<>\\^`{|}").find(char(b)) != std::string_view::npos ||
                  (b == '%' && !(i + 2 < a.size() && hex(a[i + 1]) && hex(a[i + 2])));
    if (!escape) {
      out += char(b);
      continue;
    }
    out += '%';
    // The high half of the byte comes first: a blank, 0x20, gives "2" then "0", so "a b" becomes
    // "a%20b".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

NavAction navigationAction(std::string_view a) {
  // Schemes are matched without regard to case: stopping too much is safe, loading is not.
  if (startsWithFold(a, "steam:") || startsWithFold(a, "mailto:")) return NavAction::cancelAndOpen;
  if (startsWithFold(a, "zindrel:") || startsWithFold(a, "fivem:")) return NavAction::cancel;
  return NavAction::proceed;
}

std::optional<std::string> copyDataAddress(const void* bytes, std::size_t count, std::string_view launcherURL) {
  // An empty launcher address must be refused here, since every text starts with it and any "#..."
  // would pass below.
  if (!bytes || count == 0 || count > kMaxCopyData || launcherURL.empty()) return std::nullopt;
  std::string text(static_cast<const char*>(bytes), count);
  if (text == launcherURL) return text;
  // Equality was handled above, so a matching text is longer and this index is its first extra
  // character. Requiring "#" there rejects a longer path or host that merely begins with the
  // launcher's address.
  if (text.starts_with(launcherURL) && text[launcherURL.size()] == '#') return text;
  return std::nullopt;
}

}  // namespace bh
