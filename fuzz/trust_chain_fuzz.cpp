// Page trust over whole sequences of what a view goes through: the launcher asking for a server,
// navigations of every kind started, redirect hops, commits (error pages among them), messages
// and permission requests from documents. An account of the sequence, kept apart from the code
// under test, states the rule and checks every answer against it:
//   - the launcher's ask for a voice link announces it; the next navigation to start is the
//     host's, and when it is a new-document navigation to exactly that address it roots a chain;
//   - a chain runs from its root through new-document navigations started while one of its
//     documents is on top; any other navigation starting, any other commit, an error page or the
//     launcher ends it;
//   - a voice-link document committed by a chain navigation becomes the trusted voice page when
//     its origin is the announced one, or when that navigation's addresses (start and redirect
//     hops) touched the announced origin; the chain ends there;
//   - only that origin is trusted, never while an error page is on top, and only until the
//     launcher commits again or a new chain begins;
//   - messages route, programs open and permissions are granted by that alone (permissions and
//     programs only while a trusted document is on top as well).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/routing.h"
#include "host/trust.h"

namespace {

const std::string kLauncher = "file:///C:/Users/u/AppData/Local/Brenthollow/app/index.html";
const std::string kSetup = "file:///C:/Users/u/AppData/Local/Temp/BrenthollowSetup/setup.html";
const std::string kHello = "keys-hello";

bool isFile(const std::string& a) {
  return a.size() >= 5 && (a.compare(0, 5, "file:") == 0 || a.compare(0, 5, "FILE:") == 0);
}

// Addresses with their facts written out by hand: the origin, whether the path is a voice link,
// and whether it names a file on this computer (a drive path with no "." or ".." step).
struct Known {
  std::string address, origin;
  bool voice;
  bool path;
  bool local = isFile(address) || path;  // a file address, or one the program reads as a path
};
const std::vector<Known> kPool = {
    {kLauncher, "", false, true},
    {kSetup, "", false, true},
    {"https://panel.example/g/1/voice?app=1", "https://panel.example", true, false},
    {"https://panel.example/g/1/voice", "https://panel.example", true, false},
    {"http://panel.example/g/1/voice?app=1", "", false, false},
    {"https://panel.example/login", "https://panel.example", false, false},
    {"https://id.example/authorize?c=1", "https://id.example", false, false},
    {"https://id.example/g/2/voice", "https://id.example", true, false},
    {"https://voice.cdn.example/g/3/voice", "https://voice.cdn.example", true, false},
    {"https://evil.example/g/1/voice", "https://evil.example", true, false},
    {"https://evil.example/", "https://evil.example", false, false},
    {"https://PANEL.example:443/g/1/voice", "https://panel.example", true, false},
    {"https://panel.example/g/1/voice#vol=50%", "https://panel.example", true, false},
    {"about:blank", "", false, false},
    {"file:///C:/Users/u/Downloads/x.html", "", false, true},
};

// Addresses are handed around by reference: an input runs many steps, and copying their texts
// would cost more than the steps themselves.
struct Reader {
  std::string_view in;
  std::forward_list<Known> texts;  // the input's own addresses, kept while the input runs
  uint8_t byte() {
    if (in.empty()) return 0;
    uint8_t b = uint8_t(in.front());
    in.remove_prefix(1);
    return b;
  }
  // An address from the pool, or (rarely) any text; the text's facts come from the code's own
  // readers, which have table tests of their own.
  const Known& address() {
    uint8_t pick = byte();
    if (pick < 0xF0) return kPool[pick % kPool.size()];
    std::size_t n = std::min<std::size_t>(byte(), in.size());
    std::string text(in.substr(0, n));
    in.remove_prefix(n);
    bool path = bh::localPathOf(text).has_value();
    return texts.push_front({text, bh::httpsOrigin(text), bh::isVoiceLink(text), path}), texts.front();
  }
};
bool plain(const std::string& a) {
  for (char c : a)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

// What the sequence itself says.
struct Account {
  const Known* top = &kPool[0];  // the launcher
  bool topError = false;
  std::optional<std::string> announced;  // asked for, its navigation not yet started
  std::string chosen;                    // the announced origin of the latest chain
  std::string allowed;                   // the trusted origin, or empty
  bool chain = false;                    // a chain is under way
  bool chainShowing = false;             // the top document is the chain's
  uint64_t chainNav = 0;                 // the chain's latest navigation
  bool touched = false;                  // that navigation's addresses reached `chosen`

  bool trusted(const std::string& origin) const { return !topError && !allowed.empty() && origin == allowed; }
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
  void deactivated(const bh::postFn&) override {}
};

struct Checker {
  const bh::PageTrust& t;
  const Account& a;
  bool reached = false;
  Reaching feature{reached};
  bh::Routes routes;

  Checker(const bh::PageTrust& trust, const Account& account) : t(trust), a(account) {
    routes = bh::routesOf({&feature}, [this](std::string) { reached = true; });
    routes.window = [this](const bh::Command&) { reached = true; };
    routes.owner = [this](const std::string&) { reached = true; };
  }
  Checker(const Checker&) = delete;

  void check(const Known& k) {
    const std::string& address = k.address;
    bool local = k.local;
    bh::Sender from = t.senderOf(address);
    bool trusted = from != bh::Sender::untrusted;
    bool voiceTop = a.trusted(a.top->origin);
    bool mic = t.permissionAllowed(address, bh::kPermMicrophone);
    bool granted = mic || t.permissionAllowed(address, 3);
    if (local) {
      // The program's pages are file addresses and never get device permissions.
      if (granted) std::abort();
      // Nothing speaks for the program while the runtime's error page is on top; otherwise, of
      // the files this account names, only its two installed pages do. (An input's own file
      // texts may spell those pages otherwise; their reading has table tests of its own.)
      bool pooled = &k >= kPool.data() && &k < kPool.data() + kPool.size();
      bh::Sender want = bh::Sender::untrusted;
      if (!a.topError && address == kLauncher) want = bh::Sender::page;
      if (!a.topError && address == kSetup) want = bh::Sender::setupPage;
      if ((pooled || a.topError) && from != want) std::abort();
      return;
    }
    bool want = a.trusted(k.origin);
    if (trusted != want || t.isVoicePage(address) != want) std::abort();
    if (mic != (want && voiceTop) || granted != mic) std::abort();
    // A document not trusted has none of its messages routed.
    reached = false;
    bh::routeMessage(kHello, from, routes);
    if (reached != trusted) std::abort();
    bool topOwn = !a.topError && (voiceTop || a.top->path);
    if (t.externalLaunchAllowed(address, false)) std::abort();
    if (t.externalLaunchAllowed(address, true) && !(trusted && topOwn)) std::abort();
  }
};

bh::NavKind kindOf(uint8_t b) {
  switch (b % 4) {
    case 0: return bh::NavKind::backOrForward;
    case 1: return bh::NavKind::reload;
    default: return bh::NavKind::newDocument;
  }
}

}  // namespace

// Every sequence starts where the program starts: the launcher committed in a fresh view. That
// state is made once and copied in for each input (a copy into the same object reuses the storage
// of its texts). Page trust remembers the file addresses it read last; it reads the pool's here,
// once, rather than in every input (what it answers does not depend on what it remembers).
const bh::PageTrust& started() {
  static const bh::PageTrust t = [] {
    bh::PageTrust p("C:\\Users\\u\\AppData\\Local\\Brenthollow\\app", "C:\\Users\\u\\AppData\\Local\\Temp\\BrenthollowSetup");
    for (const Known& k : kPool)
      if (isFile(k.address)) (void)p.senderOf(k.address);
    p.documentCommitted(kLauncher, 1);
    return p;
  }();
  return t;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{std::string_view(reinterpret_cast<const char*>(data), size), {}};
  static bh::PageTrust t = started();
  static Account a;
  static Checker checker(t, a);
  static std::string message;
  // Back to the start once the input has run, not before the next: what the input made (an
  // announced link, say) is freed within its own run. The fuzzer takes a run that ends with more
  // allocations than frees for a possible leak and runs it again.
  struct Restart {
    ~Restart() {
      t = started();
      a = Account{};
    }
  } restart;
  uint64_t nextId = 2;
  uint64_t pending = 0;
  const Known* pendingAt = nullptr;
  // Addresses met in the sequence; each is checked at the end, the step's own at every step.
  std::array<const Known*, 16> seen;
  std::size_t seenCount = 0;

  auto commit = [&](const Known& at, uint64_t id, bool error) {
    bool inChain = a.chain && id == a.chainNav;
    a.chain = a.chainShowing = false;
    a.top = &at;
    a.topError = error;
    t.documentCommitted(at.address, id, error);
    if (error) return;
    if (t.isLauncher(at.address)) {
      a.allowed.clear();
      a.chosen.clear();
      a.announced.reset();
      return;
    }
    if (!inChain) return;
    if (at.voice && (at.origin == a.chosen || a.touched)) {
      a.allowed = at.origin;
      return;
    }
    a.chain = a.chainShowing = true;
  };

  for (int step = 0; step < 64 && !r.in.empty(); ++step) {
    const Known* touched = a.top;
    switch (r.byte() % 6) {
      case 0: {  // a page message asking for a server, from the top document or another
        bool fromTop = r.byte() & 1;
        const Known& source = fromTop ? *a.top : r.address();
        const Known& asked = r.address();
        message.assign("open:").append(asked.address);
        auto o = t.opening(source.address, message);
        bool launcher = t.isLauncher(source.address);
        if (o.taken != launcher) std::abort();
        if (launcher) {
          bool ok = asked.voice && plain(asked.address);
          if (o.address != (ok ? asked.address : std::string())) std::abort();
          if (ok) a.announced = asked.address;
          else a.announced.reset();
        }
        touched = &asked;
        break;
      }
      case 1: {  // a navigation starts
        pending = nextId++;
        pendingAt = &r.address();
        bh::NavKind kind = kindOf(r.byte());
        bool fresh = kind == bh::NavKind::newDocument;
        if (a.announced && fresh && pendingAt->address == *a.announced) {
          a.chosen = pendingAt->origin;
          a.allowed.clear();
          a.chain = true;
          a.chainShowing = false;
          a.chainNav = pending;
          a.touched = true;
        } else if (a.chain && a.chainShowing && fresh) {
          a.chainNav = pending;
          a.touched = pendingAt->origin == a.chosen;
        } else {
          a.chain = false;
        }
        a.announced.reset();
        t.navigationStarting(pendingAt->address, false, pending, kind);
        touched = pendingAt;
        break;
      }
      case 2: {  // a redirect hop of the pending navigation, or a stray one
        const Known& hop = r.address();
        uint64_t id = (r.byte() & 1) ? pending : nextId + 7;
        if (id == pending && pending) pendingAt = &hop;
        if (a.chain && id == a.chainNav && !hop.origin.empty() && hop.origin == a.chosen) a.touched = true;
        t.navigationStarting(hop.address, true, id, bh::NavKind::newDocument);
        touched = &hop;
        break;
      }
      case 3: {  // the pending navigation commits, as a document or as the runtime's error page
        bool error = (r.byte() % 8) == 0;
        if (!pending) break;
        commit(*pendingAt, pending, error);
        touched = pendingAt;
        pending = 0;
        break;
      }
      case 4: {  // a commit the account did not see start (a runtime event out of order)
        const Known& at = r.address();
        pending = 0;
        commit(at, nextId++, false);
        touched = &at;
        break;
      }
      case 5:  // a message or permission request from some document
        touched = &r.address();
        break;
    }
    checker.check(*touched);
    // What an earlier step met may change its answer later (a commit, an error page, the
    // launcher): every address met is checked again at the end. The pool's addresses are
    // distinct, so an address is known by its entry (an input's own text that repeats a pool
    // address is merely checked twice).
    bool met = false;
    for (std::size_t i = 0; i < seenCount; ++i) met |= seen[i] == touched;
    if (!met && seenCount < seen.size()) seen[seenCount++] = touched;
  }
  checker.check(*a.top);
  for (std::size_t i = 0; i < seenCount; ++i) checker.check(*seen[i]);
  return 0;
}
