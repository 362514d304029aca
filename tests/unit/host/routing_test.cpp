/*
 * Feeds tables of inputs to the host's routing functions and compares the results: which handler
 * gets a page's message, how a greeting is answered, which addresses may leave for other programs
 * and which copied data is accepted. The message tests build a Routes from a Recorder, whose
 * features and callbacks append to one shared vector, so both the handler chosen and the order of
 * calls can be compared. The address tests call plain functions and keep no state.
 */
#include "host/routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bh {
namespace {

// Only ext carries a payload, which is everything after the colon, a leading blank included. The
// other words must match to the last character, so a trailing blank or newline gives none.
TEST(Routing, WindowCommandsMatchExactlyAndCaseSensitively) {
  struct Case { const char* text; WinCmd want; const char* payload; } cases[] = {
      {"max", WinCmd::max, ""},       {"min", WinCmd::min, ""},       {"drag", WinCmd::drag, ""},
      {"quit", WinCmd::quit, ""},     {"ring", WinCmd::ring, ""},     {"close", WinCmd::close, ""},
      {"state", WinCmd::state, ""},   {"Max", WinCmd::none, ""},      {"MAX", WinCmd::none, ""},
      {"max ", WinCmd::none, ""},     {" quit", WinCmd::none, ""},    {"Quit", WinCmd::none, ""},
      {"close\n", WinCmd::none, ""},  {"states", WinCmd::none, ""},   {"", WinCmd::none, ""},
      {"ext:https://a.b/ c", WinCmd::ext, "https://a.b/ c"},          {"ext: https://a.b", WinCmd::ext, " https://a.b"},
      {"ext:", WinCmd::ext, ""},      {"Ext:https://a.b", WinCmd::none, ""}, {"ext", WinCmd::none, ""},
  };
  for (const auto& c : cases) {
    Command got = windowCommand(c.text);
    EXPECT_EQ(got.cmd, c.want) << '"' << c.text << '"';
    EXPECT_EQ(got.payload, c.payload) << '"' << c.text << '"';
  }
}

// A feature that takes the texts that start with one of its prefixes, and records them.
struct FakeFeature final : FeatureRoute {
  FakeFeature(std::string name, std::vector<std::string> prefixes, std::vector<FeatureWord> words,
              std::vector<std::string>& seen)
      : name(std::move(name)), prefixes(std::move(prefixes)), words_(std::move(words)), seen(seen) {}
  std::string name;
  std::vector<std::string> prefixes;
  std::vector<FeatureWord> words_;
  // Shared by the features of a Recorder, so the calls of both appear in the order they were made.
  // The vector must outlive the feature.
  std::vector<std::string>& seen;
  std::string greeting;  // said after the feature list, when not empty

  std::span<const FeatureWord> words() const override { return words_; }
  void greet(const postFn& post) override {
    if (!greeting.empty()) post(greeting);
  }
  // Returns at the first prefix that fits, so a text is recorded once even if two would fit:
  // keys:65 given to hotkey leaves hotkey:keys:65.
  bool take(const std::string& t, const postFn&) override {
    for (const auto& p : prefixes)
      if (t.starts_with(p)) {
        seen.push_back(name + ":" + t);
        return true;
      }
    return false;
  }
  void pageGone() override { seen.push_back(name + " page gone"); }
  void sessionEnd() override { seen.push_back(name + " session end"); }
  void deactivated(const postFn&) override { seen.push_back(name + " deactivated"); }
};

// Records which handler saw which text, and what the page was told.
struct Recorder {
  // Declared ahead of the features that refer to seen, so it is destroyed after them. The features
  // in a copied Recorder would still write to the original's vector.
  std::vector<std::string> seen, posts;
  // "hotkey" would take "max" if asked, and both take "keys": the first one listed wins.
  FakeFeature hotkey{"hotkey", {"keys", "max"}, {{0, "a"}, {2, "c"}}, seen};
  FakeFeature steam{"steam", {"steam-lo", "keys"}, {{1, "b"}}, seen};
  // The result reaches this object's features and its lambdas capture this, so it must not be used
  // once the Recorder is gone. Without an owner that callback stays unset.
  Routes routes(bool withOwner) {
    Routes r = routesOf({&hotkey, &steam}, [this](std::string t) { posts.push_back(std::move(t)); });
    r.window = [this](const Command& c) { seen.push_back("window:" + std::string(c.payload)); };
    if (withOwner) r.owner = [this](const std::string& t) { seen.push_back("owner:" + t); };
    return r;
  }
};

// Window commands come first, then the features as listed, then the owner. The text max goes to
// the window although hotkey lists that prefix, and keys:65 goes to hotkey although steam lists
// keys as well.
TEST(Routing, TablesAreTriedInOrderAndFirstMatchWins) {
  struct Case { const char* text; Sender from; bool owner; Routed want; const char* seen; } cases[] = {
      {"max", Sender::page, true, Routed::window, "window:"},
      {"ext:mailto:x", Sender::page, false, Routed::window, "window:mailto:x"},
      {"keys:65", Sender::page, true, Routed::feature, "hotkey:keys:65"},
      {"steam-lo?", Sender::page, true, Routed::feature, "steam:steam-lo?"},
      {"install:{}", Sender::setupPage, true, Routed::owner, "owner:install:{}"},
      {"launch", Sender::setupPage, true, Routed::owner, "owner:launch"},
      // The main window has no owner; the setup window's owner hears only the setup page.
      {"install:{}", Sender::setupPage, false, Routed::dropped, ""},
      {"install:{}", Sender::page, true, Routed::dropped, ""},
      {"Max", Sender::page, false, Routed::dropped, ""},
      // Untrusted documents reach nothing at all, not even the window commands.
      {"max", Sender::untrusted, true, Routed::dropped, ""},
      {"keys-hello", Sender::untrusted, true, Routed::dropped, ""},
      {"launch", Sender::untrusted, true, Routed::dropped, ""},
  };
  for (const auto& c : cases) {
    Recorder rec;
    EXPECT_EQ(routeMessage(c.text, c.from, rec.routes(c.owner)), c.want) << c.text;
    std::string seen = rec.seen.empty() ? "" : rec.seen.front();
    EXPECT_EQ(seen, c.seen) << c.text;
    EXPECT_LE(rec.seen.size(), 1u) << c.text;
    EXPECT_TRUE(rec.posts.empty()) << c.text;
  }
}

// The answer has a fixed order: keys-ok, then one line with the words of both features sorted by
// place, then what a feature says in greet. Places 0 and 2 from hotkey and 1 from steam give
// a,b,c.
TEST(Routing, TheGreetingIsAnsweredWithEveryFeaturesWordsInPlaceOrder) {
  for (bool said : {false, true}) {
    Recorder rec;
    rec.steam.greeting = said ? "later" : "";
    EXPECT_EQ(routeMessage("keys-hello", Sender::page, rec.routes(false)), Routed::greeting);
    std::vector<std::string> want{"keys-ok", "feat:a,b,c"};
    if (said) want.push_back("later");
    EXPECT_EQ(rec.posts, want);
    // The prefix keys fits the greeting too, so an empty list shows that it is answered without
    // asking a feature's take.
    EXPECT_TRUE(rec.seen.empty());
  }
  for (const char* near : {"keys-hello ", "KEYS-HELLO", "keys-hell"}) {
    Recorder rec;
    routeMessage(near, Sender::page, rec.routes(false));
    EXPECT_TRUE(rec.posts.empty()) << near;
  }
  Routes none;  // a window given no features stays silent
  EXPECT_EQ(routeMessage("keys-hello", Sender::page, none), Routed::dropped);
}

TEST(Routing, AGonePageAndTheSessionsEndReachEveryFeatureInOrder) {
  Recorder rec;
  Routes r = rec.routes(false);
  r.pageGone();
  r.sessionEnd();
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"hotkey page gone", "steam page gone", "hotkey session end",
                                                "steam session end"}));
}

// The literal start of the address decides, case included. Three of the schemes need both slashes,
// while mailto needs only its colon.
TEST(Routing, OnlyFourSchemesLeaveForTheSystem) {
  for (const char* ok : {"https://a.b/", "http://a.b", "steam://run/10", "mailto:a@b.c"})
    EXPECT_TRUE(externalAllowed(ok)) << ok;
  for (const char* no : {"HTTPS://a.b", "javascript:alert(1)", "file:///C:/Windows/notepad.exe", "fivem://connect/x",
                         " https://a.b", "ms-settings:", "", "https:/a.b", "steam:run"})
    EXPECT_FALSE(externalAllowed(no)) << no;
}

// Unlike in externalAllowed, the scheme is compared without regard to case. It is read only at the
// start, so the program's own scheme later in a path does not stop the page.
TEST(Routing, NavigationsToOtherProgramsAreStoppedInTheView) {
  struct Case { const char* address; NavAction want; } cases[] = {
      {"steam://run/10", NavAction::cancelAndOpen},
      {"mailto:a@b.c", NavAction::cancelAndOpen},
      {"MailTo:a@b.c", NavAction::cancelAndOpen},
      {"fivem://connect/1.2.3.4", NavAction::cancel},
      {"FIVEM://x", NavAction::cancel},
      // The program's own link scheme would hand the page to it as a server.
      {"zindrel://open/?u=https%3A%2F%2Fevil.example%2Fg%2F1%2Fvoice", NavAction::cancel},
      {"ZINDREL:open", NavAction::cancel},
      {"https://a.b/g/1/voice", NavAction::proceed},
      {"https://a.b/zindrel://x", NavAction::proceed},
      {"file:///C:/x/index.html", NavAction::proceed},
  };
  for (auto c : cases) EXPECT_EQ(navigationAction(c.address), c.want) << c.address;
}

// Escapes are made byte by byte, so C3 B6 turns into %C3%B6. A complete escape such as %20 is
// kept, not escaped twice. The lone % after 100 becomes %25, and the unfinished %4 at the end
// becomes %254.
TEST(Routing, ExternalAddressesAreWrittenOutWithoutQuotesOrBlanks) {
  struct Case { const char* in; const char* want; } cases[] = {
      {"https://a.b/x?y=1#z", "https://a.b/x?y=1#z"},
      {"mailto:a@b.example?subject=Hi%20there", "mailto:a@b.example?subject=Hi%20there"},
      // A quote or blank would end the mail program's quoted argument and start new ones.
      {"mailto:a@b.example?subject=x\" --flag \"y", "mailto:a@b.example?subject=x%22%20--flag%20%22y"},
      {"steam://run/10//\"-silent", "steam://run/10//%22-silent"},
      {"mailto:a@b.example?subject=100%&body=%4", "mailto:a@b.example?subject=100%25&body=%254"},
      {"https://a.b/<x>{|}^`\\", "https://a.b/%3Cx%3E%7B%7C%7D%5E%60%5C"},
      {"https://a.b/J\xC3\xB6rg", "https://a.b/J%C3%B6rg"},
  };
  for (auto c : cases) EXPECT_EQ(externalAddress(c.in).value_or("<none>"), c.want) << c.in;
  for (const char* no : {"javascript:alert(1)", "HTTPS://a.b/", "file:///C:/x", "zindrel://open/",
                         "mailto:a@b.example\r\n/c", "https://a.b/%zz"})
    EXPECT_FALSE(externalAddress(no)) << no;
}

// An address passes when it equals the launcher's or continues it with a fragment. One letter more
// or less gives no value.
TEST(Routing, CopyDataTakesOnlyTheLauncherAddress) {
  const std::string launcher = "file:///C:/Users/u/AppData/Local/Brenthollow/app/index.html";
  const std::string open = launcher + "#open=https%3A%2F%2Fa.b%2Fg%2F1%2Fvoice";
  auto take = [&](const std::string& s) { return copyDataAddress(s.data(), s.size(), launcher); };
  EXPECT_EQ(take(open), open);
  EXPECT_EQ(take(launcher), launcher);
  EXPECT_FALSE(take(launcher + "x"));
  EXPECT_FALSE(take("https://evil.example/"));
  EXPECT_FALSE(take("file:///C:/Windows/x.html#" + launcher));
  EXPECT_FALSE(take(launcher.substr(0, launcher.size() - 1)));
  EXPECT_FALSE(copyDataAddress(nullptr, 10, launcher));
  EXPECT_FALSE(copyDataAddress(open.data(), 0, launcher));
  // The size bound holds whatever the content.
  std::string big = launcher + "#open=" + std::string(kMaxCopyData, 'a');
  // The whole text exceeds kMaxCopyData by the launcher's length plus the six characters of
  // #open=. The next line passes the same buffer cut to exactly kMaxCopyData, which is still
  // allowed.
  EXPECT_FALSE(copyDataAddress(big.data(), big.size(), launcher));
  EXPECT_TRUE(copyDataAddress(big.data(), kMaxCopyData, launcher));
}

}  // namespace
}  // namespace bh
