// Page trust over whole sequences of what a view goes through: the launcher naming an address,
// navigations started, redirect hops, commits, messages and permission requests from documents.
// An independent account of the sequence checks that trust only ever goes to the origin of a
// voice-link document committed by a navigation that descends from the launcher's named one, and
// that no other document has a message routed or a permission granted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/routing.h"
#include "host/trust.h"

namespace {

const std::string kLauncher = "file:///C:/Users/u/AppData/Local/Brenthollow/app/index.html";
const std::string kSetupPage = "file:///C:/Users/u/AppData/Local/Temp/BrenthollowSetup/setup.html";
const std::vector<std::string> kPool = {
    kLauncher,
    kSetupPage,
    "https://panel.example/g/1/voice?app=1",
    "https://panel.example/g/1/voice",
    "http://panel.example/g/1/voice?app=1",
    "https://panel.example/login",
    "https://id.example/authorize?c=1",
    "https://id.example/g/2/voice",
    "https://voice.cdn.example/g/3/voice",
    "https://evil.example/g/1/voice",
    "https://evil.example/",
    "https://PANEL.example:443/g/1/voice",
    "about:blank",
    "file:///C:/Users/u/Downloads/x.html",
};

struct Reader {
  std::string_view in;
  uint8_t byte() {
    if (in.empty()) return 0;
    uint8_t b = uint8_t(in.front());
    in.remove_prefix(1);
    return b;
  }
  std::string address() {
    uint8_t pick = byte();
    if (pick < 0xF0) return kPool[pick % kPool.size()];
    std::size_t n = std::min<std::size_t>(byte(), in.size());
    std::string text(in.substr(0, n));
    in.remove_prefix(n);
    return text;
  }
};

// What the sequence itself says may be trusted, worked out apart from the code under test.
struct Account {
  std::string current = kLauncher;
  uint64_t currentNav = 0;  // the navigation that committed the current document; 0: the first one
  uint64_t pending = 0;
  std::string pendingAt;
  uint64_t nextId = 1;
  std::set<std::string> named;         // addresses the launcher document named
  std::map<uint64_t, uint64_t> parent;  // navigation -> the one whose document started it
  std::set<uint64_t> roots;            // navigations the launcher started to a named address
  std::set<std::string> allowed;       // origins of voice-link documents such navigations committed

  bool descends(uint64_t id) const {
    for (int steps = 0; id && steps < 100000; ++steps) {
      if (roots.count(id)) return true;
      auto p = parent.find(id);
      if (p == parent.end()) return false;
      id = p->second;
    }
    return false;
  }
};

// A feature that takes every message and notes that one reached it.
struct Reaching final : bh::FeatureRoute {
  explicit Reaching(bool& reached) : reached(reached) {}
  bool& reached;
  std::span<const bh::FeatureWord> words() const override { return {}; }
  void greet(const bh::postFn&) override { reached = true; }
  bool take(const std::string&, const bh::postFn&) override { return reached = true; }
  void pageGone() override {}
  void sessionEnd() override {}
};

void check(const bh::PageTrust& t, const Account& a, const std::string& address) {
  bool file = address.size() >= 5 && (address.compare(0, 5, "file:") == 0 || address.compare(0, 5, "FILE:") == 0);
  bool local = bh::localPathOf(address).has_value();
  bool trusted = t.senderOf(address) != bh::Sender::untrusted;
  bool granted = false;
  for (int kind : {bh::kPermMicrophone, bh::kPermClipboardRead, 3}) granted |= t.permissionAllowed(address, kind);
  // The program's pages are file addresses and never get device permissions.
  if ((file || local) && granted) std::abort();
  if (file || local) return;
  bool mayBe = a.allowed.count(bh::httpsOrigin(address)) > 0;
  if ((trusted || granted || t.isVoicePage(address)) && !mayBe) std::abort();
  // A document not trusted has none of its messages routed.
  bool reached = false;
  Reaching feature(reached);
  bh::Routes routes = bh::routesOf({&feature}, [&](std::string) { reached = true; });
  routes.window = [&](const bh::Command&) { reached = true; };
  routes.owner = [&](const std::string&) { reached = true; };
  bh::Sender from = t.senderOf(address);
  bh::routeMessage("keys-hello", from, routes);
  if (!trusted && reached) std::abort();
  if (t.externalLaunchAllowed(address, true) != trusted || t.externalLaunchAllowed(address, false)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{std::string_view(reinterpret_cast<const char*>(data), size)};
  bh::PageTrust t("C:\\Users\\u\\AppData\\Local\\Brenthollow\\app", "C:\\Users\\u\\AppData\\Local\\Temp\\BrenthollowSetup");
  Account a;
  std::set<std::string> seen(kPool.begin(), kPool.end());
  auto see = [&](const std::string& address) {
    if (seen.size() < kPool.size() + 8) seen.insert(address);
  };
  for (int step = 0; step < 64 && !r.in.empty(); ++step) {
    switch (r.byte() % 6) {
      case 0: {  // a page message naming an address, from the current document or another
        bool fromCurrent = r.byte() & 1;
        std::string source = fromCurrent ? a.current : r.address();
        std::string address = r.address();
        bool taken = t.opening(source, "open:" + address);
        if (taken != t.isLauncher(source)) std::abort();
        if (taken && t.isLauncher(a.current)) a.named.insert(address);
        see(address);
        break;
      }
      case 1: {  // a navigation starts
        a.pending = a.nextId++;
        a.pendingAt = r.address();
        a.parent[a.pending] = a.currentNav;
        if (t.isLauncher(a.current) && a.named.count(a.pendingAt)) a.roots.insert(a.pending);
        t.navigationStarting(a.pendingAt, false, a.pending, a.current);
        see(a.pendingAt);
        break;
      }
      case 2: {  // a redirect hop of the pending navigation, or a stray one
        std::string hop = r.address();
        uint64_t id = (r.byte() & 1) ? a.pending : a.nextId + 7;
        if (id == a.pending && a.pending) a.pendingAt = hop;
        t.navigationStarting(hop, true, id, a.current);
        see(hop);
        break;
      }
      case 3: {  // the pending navigation commits
        if (!a.pending) break;
        a.current = a.pendingAt;
        a.currentNav = a.pending;
        a.pending = 0;
        if (t.isLauncher(a.current)) {
          a.allowed.clear();
          a.named.clear();
        } else if (bh::isVoiceLink(a.current) && a.descends(a.currentNav)) {
          a.allowed.insert(bh::httpsOrigin(a.current));
        }
        t.documentCommitted(a.current, a.currentNav);
        break;
      }
      case 4: {  // a commit the account did not see start (a runtime event out of order)
        std::string at = r.address();
        uint64_t id = a.nextId++;
        a.current = at;
        a.currentNav = id;
        a.pending = 0;
        if (t.isLauncher(at)) {
          a.allowed.clear();
          a.named.clear();
        }
        t.documentCommitted(at, id);
        see(at);
        break;
      }
      case 5:  // a message or permission request from some document
        see(r.address());
        break;
    }
    for (const std::string& address : seen) check(t, a, address);
  }
  return 0;
}
