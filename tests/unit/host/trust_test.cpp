/*
 * Checks how the host sorts documents into its own pages, setup pages, the voice page and
 * everything else, and what each may do. The first tests cover address parsing alone. The later
 * ones feed PageTrust the events of a view, mostly through View, which turns short scripts into
 * navigation starts and commits. PageTrust remembers what came before: the launcher names a link,
 * the next navigation must go to it, and the document that commits decides whether a voice page or
 * a sign-in chain is showing. Permissions, popups, history steps and external launches are then
 * read from that state, so the order of calls matters.
 */
#include "host/trust.h"

#include <gtest/gtest.h>

namespace bh {
namespace {

// The folder as Windows writes it, in UTF-8. kLauncher names the same folder as a file address,
// with forward slashes and the two bytes C3 B6 escaped, so a change to one needs the same change
// in the other.
const char* kApp = "C:\\Users\\J\xC3\xB6rg\\AppData\\Local\\Brenthollow\\app";
const char* kSetup = "C:\\Users\\J\xC3\xB6rg\\AppData\\Local\\Temp\\BrenthollowSetup";
const char* kLauncher = "file:///C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/app/index.html";
const char* kSetupPage = "file:///C:/Users/J%C3%B6rg/AppData/Local/Temp/BrenthollowSetup/setup.html#srv=x";

// A null want means that the address has no local path. Query and fragment are cut off and escapes
// are decoded before the path is checked for steps. An address without a server needs a drive
// letter, and one with a server needs a share after it. The scheme may be in capitals.
TEST(Trust, LocalPathsOfFileAddresses) {
  struct Case { const char* in; const char* want; } cases[] = {
      {"file:///C:/a/b.html", "C:\\a\\b.html"},
      {"file:///c:/a%20b/c.html?x#y", "c:\\a b\\c.html"},
      {"file:///C:/a%2F..%2Fb", nullptr},   // an escaped step is still a step
      {"file:///C:/a/../b", nullptr},
      {"file:///C:/a/./b", nullptr},
      {"file://server/share/a.html", "\\\\server\\share\\a.html"},
      {"file://Files-1.corp_x/Home%20Dirs/a", "\\\\Files-1.corp_x\\Home Dirs\\a"},
      {"file://server/share/../x", nullptr},
      {"file://server/share%2F..%2Fx", nullptr},
      {"file://server/", nullptr},              // no share
      {"file://server//x", nullptr},
      {"file://server:445/share/a", nullptr},   // a port, or anything else a server name cannot hold
      {"file://ser%2Fver/share/a", nullptr},
      {"file://user@server/share/a", nullptr},
      {"file://../share/a", nullptr},
      {"file:///a/b.html", nullptr},
      {"https://a.b/C:/x", nullptr},
      {"file:///C:/a%00b", nullptr},
      {"FILE:///C:/x", "C:\\x"},
  };
  for (const auto& c : cases) {
    auto got = localPathOf(c.in);
    // The failure message reads the optional only when the assertion in the else branch fails,
    // which is exactly when it holds a value.
    if (c.want) EXPECT_EQ(got.value_or("<none>"), c.want) << c.in;
    else EXPECT_FALSE(got) << c.in << " gave " << *got;
  }
}

// With the program's folder on a share, server and folder are both compared without regard to
// case. The same path on another server, or with no server at all, does not match.
TEST(Trust, OwnPagesOnANetworkShareAreTrustedByFolder) {
  PageTrust t("\\\\files\\home\\ann\\AppData\\Local\\Brenthollow\\app", kSetup);
  EXPECT_EQ(t.senderOf("file://files/home/ann/AppData/Local/Brenthollow/app/index.html"), Sender::page);
  EXPECT_EQ(t.senderOf("file://FILES/Home/Ann/appdata/local/brenthollow/app/x.html"), Sender::page);
  EXPECT_EQ(t.senderOf("file://other/home/ann/AppData/Local/Brenthollow/app/index.html"), Sender::untrusted);
  EXPECT_EQ(t.senderOf("file:///home/ann/AppData/Local/Brenthollow/app/index.html"), Sender::untrusted);
  EXPECT_EQ(t.senderOf("file://files/home/ann/AppData/Local/Brenthollow/app/../x.html"), Sender::untrusted);
}

// The origin is the lower-case host, with user name and default port removed and other ports kept.
// An empty string means there is none. A stray % after the host does no harm, but inside the host
// it leaves no origin.
TEST(Trust, OriginsAndVoiceLinks) {
  EXPECT_EQ(httpsOrigin("https://Voice.Example.com/g/1/voice?app=1"), "https://voice.example.com");
  EXPECT_EQ(httpsOrigin("https://a.b:443/x"), "https://a.b");
  EXPECT_EQ(httpsOrigin("https://a.b:8443/x"), "https://a.b:8443");
  EXPECT_EQ(httpsOrigin("https://user@a.b/x"), "https://a.b");
  EXPECT_EQ(httpsOrigin("http://a.b/x"), "");
  EXPECT_EQ(httpsOrigin("file:///C:/x"), "");
  EXPECT_EQ(httpsOrigin("https:///x"), "");
  EXPECT_EQ(httpsOrigin("https://a.b/g/1/voice#vol=50%"), "https://a.b");
  EXPECT_EQ(httpsOrigin("HTTPS://A.b/%zz?q=%"), "https://a.b");
  EXPECT_EQ(httpsOrigin("https://a%zz.b/"), "");
  // The backslash ends the host just as a slash would, so the name after the @ is part of the path
  // and not the host.
  EXPECT_EQ(httpsOrigin("https://a.b\\@evil.example/"), "https://a.b");

  // A voice link is https with a path that ends in g, a number and voice, with one closing slash
  // allowed and any folders in front. The path is decoded first, so %31 serves as the number 1 and
  // %2F as the closing slash. Query and fragment are not looked at, so a lone % there is accepted.
  for (const char* ok : {"https://a.b/g/12/voice", "https://a.b/g/12/voice/", "https://a.b/panel/g/3/voice?app=1&k=x",
                         "https://a.b:8443/g/3/voice#f", "https://a.b/g/3/voice#vol=50%", "https://a.b/g/3/voice?x=%",
                         "https://a.b/g/%31/voice", "https://a.b/g/1/%76oice", "https://a.b/g/1/voice%2F",
                         "https://A.B:8443/g/1/voice", "https://a.b:/g/1/voice", "https://u@a.b/g/1/voice"})
    EXPECT_TRUE(isVoiceLink(ok)) << ok;
  // In the row whose host is g, the path is only /1/voice, so the g segment is missing. A broken
  // escape in the path is refused here, although httpsOrigin still finds an origin for such an
  // address. Control characters, a backslash and a port that is no number are refused as well.
  for (const char* no : {"http://a.b/g/1/voice", "https://a.b/g//voice", "https://a.b/g/1/voice/x",
                         "https://a.b/g/1/voice//", "https://a.b/g/x1/voice", "https://a.b/1/voice", "https://a.b/",
                         "https://g/1/voice", "https://a.b/%zz/g/1/voice", "https://a.b/g/1/voice%2Fx", "https:/g/1/voice",
                         "https:///g/1/voice", "https://:443/g/1/voice", "https://a.b/x\ty/g/1/voice",
                         "https://a.b\\x/g/1/voice", "https://a.b:x/g/1/voice",
                         "https://a.b/g/1/voice\x7f"})
    EXPECT_FALSE(isVoiceLink(no)) << no;
}

// User name and port are left out, and the brackets of a numeric IPv6 host are kept. An address
// without a host shows its scheme instead, and text that is no address gives an empty string.
TEST(Trust, HostShownInTheCaptionStrip) {
  struct Case { const char* in; const char* want; } cases[] = {
      {"https://Evil.Example:8443/g/1/voice#%", "evil.example"},
      {"http://user:pw@shop.example/x", "shop.example"},
      {"https://[::1]:8080/", "[::1]"},
      {"about:blank", "about"},
      {"file:///C:/Users/x/Downloads/a.html", "file"},
      {"not an address", ""},
      {"", ""},
  };
  for (auto c : cases) EXPECT_EQ(displayHost(c.in), c.want) << c.in;
}

// The two folders follow different rules. Under kApp the folder decides, compared without regard
// to case, while in kSetup the file name decides too: setup.html gives setupPage, index.html gives
// page and other names give untrusted.
TEST(Trust, OwnPagesAreTrustedByFolderAndSetupPagesByName) {
  PageTrust t(kApp, kSetup);
  EXPECT_EQ(t.senderOf(kLauncher), Sender::page);
  EXPECT_EQ(t.senderOf("file:///c:/users/J%C3%B6RG/appdata/local/brenthollow/APP/index.html#open=x"), Sender::page);
  EXPECT_EQ(t.senderOf(kSetupPage), Sender::setupPage);
  EXPECT_EQ(t.senderOf("file:///C:/Users/J%C3%B6rg/AppData/Local/Temp/BrenthollowSetup/index.html"), Sender::page);
  // The folder apps begins with the same letters as app, so the comparison has to end at a whole
  // folder name.
  struct { const char* source; } untrusted[] = {
      {"file:///C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/index.html"},  // beside the folder, not in it
      {"file:///C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/apps/index.html"},
      {"file:///C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/app/../x.html"},
      {"file:///C:/Users/J%C3%B6rg/Downloads/setup.html"},
      // In the setup folder only the carried pages count, by their exact names.
      {"file:///C:/Users/J%C3%B6rg/AppData/Local/Temp/BrenthollowSetup/planted.html"},
      {"file:///C:/Users/J%C3%B6rg/AppData/Local/Temp/BrenthollowSetup/sub/setup.html"},
      {"file:///C:/Users/J%C3%B6rg/AppData/Local/Temp/BrenthollowSetup/setup.html.html"},
      {"file://evil/C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/app/index.html"},
      {"https://a.b/g/1/voice"},
      {"about:blank"},
      {""},
  };
  for (auto u : untrusted) EXPECT_EQ(t.senderOf(u.source), Sender::untrusted) << u.source;
  EXPECT_TRUE(t.isLauncher(kLauncher));
  EXPECT_FALSE(t.isLauncher(kSetupPage));
}

// The top document of a view as the runtime reports it: starting events (the first, then one per
// redirect hop, with the same navigation id), then the commit. It starts at the launcher page. A
// script of steps drives it:
//   "open A"       the launcher page (or `from`, when given as "open A from S") asks for A; the
//                  host's navigation to it is a "go A" step of its own
//   "go A B.."     a new-document navigation to A with redirect hops B.., committed at the last
//   "back A"       a history step to A, committed; "reload" the top document again
//   "error A"      a navigation to A that commits the runtime's error page
//   "start A"      a navigation starts and is then overtaken (never commits)
//   "+ X" / "- X"  the document at X is / is not trusted (messages; the four permission kinds
//                  too while the trusted voice page is on top)
struct View {
  PageTrust t{kApp, kSetup};
  std::string current = kLauncher;
  // Each navigation gets a fresh number, which its redirect hops and its commit share. PageTrust
  // can tell from it whether a commit belongs to the start it is waiting for.
  uint64_t nextId = 1;

  // The launcher commits under number 1 without a start event, so scripts begin at number 2 with
  // the launcher on top.
  View() { t.documentCommitted(kLauncher, nextId++); }

  // Reports one whole navigation. For hops A and B under number 2 it sends a start for A, a start
  // for B marked as a redirect, and a commit of B, all with number 2. At least one hop is
  // required, since the last one is read without a check.
  void go(const std::vector<std::string>& hops, NavKind kind = NavKind::newDocument, bool error = false) {
    uint64_t id = nextId++;
    for (std::size_t i = 0; i < hops.size(); ++i) t.navigationStarting(hops[i], i > 0, id, kind);
    // An error page is recorded under the address that failed, so a reload step after it asks for
    // that address again.
    current = hops.back();
    t.documentCommitted(current, id, error);
  }
  // Asks three questions about one address and expects them to agree: the sender kind, the voice
  // page test and the device permissions. Permissions follow the top document, so once the view
  // has moved on from the voice page none of the four is expected, while the voice origin still
  // answers as a page. A partial answer fails the test here, whichever result the step wanted.
  bool trusted(const std::string& at) const {
    bool page = t.senderOf(at) == Sender::page, voice = t.isVoicePage(at);
    int granted = 0;
    for (int kind : {kPermMicrophone, kPermCamera, kPermNotifications, kPermClipboardRead})
      granted += t.permissionAllowed(at, kind);
    bool perms = granted == (t.voiceShowing() ? 4 : 0);
    EXPECT_TRUE((page && voice && perms) || (!page && !voice && granted == 0)) << at << ": partly trusted";
    return page && voice && perms;
  }
  // Words are split at single blanks, so an address in a script cannot contain one, though it may
  // contain a newline. A step must not be empty, because its first word is read unchecked.
  void run(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      std::vector<std::string> w;
      // At the last word j is the length of the step, so i ends one past it and the loop stops.
      for (std::size_t i = 0; i < step.size();) {
        std::size_t j = step.find(' ', i);
        if (j == std::string::npos) j = step.size();
        w.push_back(step.substr(i, j - i));
        i = j + 1;
      }
      if (w[0] == "open") {
        std::string from = w.size() > 3 ? w[3] : std::string(kLauncher);
        // Sends only the launcher's message and moves nothing. The message counts as taken
        // whenever it comes from the launcher, even if its address is then refused, so this holds
        // for plain http links too.
        EXPECT_EQ(t.opening(from, "open:" + w[1]).taken, from == kLauncher) << step;
      } else if (w[0] == "go") {
        go({w.begin() + 1, w.end()});
      } else if (w[0] == "back") {
        go({w[1]}, NavKind::backOrForward);
      } else if (w[0] == "reload") {
        go({current}, NavKind::reload);
      } else if (w[0] == "error") {
        go({w[1]}, NavKind::newDocument, true);
      } else if (w[0] == "start") {
        // Uses up a number but leaves current alone, since the document on top has not changed.
        t.navigationStarting(w[1], false, nextId++, NavKind::newDocument);
      } else if (w[0] == "+") {
        EXPECT_TRUE(trusted(w[1])) << step;
      } else if (w[0] == "-") {
        EXPECT_FALSE(trusted(w[1])) << step;
      } else {
        // A mistyped step word fails the test instead of being skipped, which would let a script
        // pass without checking anything.
        ADD_FAILURE() << "bad step " << step;
      }
    }
  }
};

// The rules these scripts pin down: only the launcher's ask opens a chain, the ask is spent on the
// next navigation, and that navigation must start at exactly the address named. Redirects may lead
// it to a sign-in page, and later navigations continue the chain until a voice page commits. From
// then on the whole origin of that page counts, whatever the path. Reaching the launcher again
// clears both the chain and the origin.
TEST(Trust, SignInChains) {
  const std::string L = kLauncher;
  // Take the panel with a provider. The first navigation starts at the named link but commits on
  // the provider's page, so neither host counts yet and the chain stays open. The submitted form
  // is a second navigation that is redirected through the panel's callback and commits on its
  // voice link. Now the panel's origin counts and the provider's still does not.
  struct Case { const char* name; std::vector<std::string> steps; } cases[] = {
      {"plain voice link",
       {"- https://v.example/g/1/voice", "open https://v.example/g/1/voice?app=1", "- https://v.example/g/1/voice",
        "go https://v.example/g/1/voice?app=1", "+ https://v.example/g/1/voice?app=1", "+ https://V.example:443/other",
        "- https://v.example:8443/g/1/voice", "- http://v.example/g/1/voice", "- https://evil.example/g/1/voice"}},
      {"the launcher asks for plain http: nothing is announced",
       {"open http://v.example/g/1/voice?app=1", "go http://v.example/g/1/voice?app=1 https://v.example/g/1/voice?app=1",
        "- https://v.example/g/1/voice", "- http://v.example/g/1/voice"}},
      {"a voice page on another host",
       {"open https://panel.example/g/5/voice?app=1",
        "go https://panel.example/g/5/voice?app=1 https://voice.cdn.example/x/g/5/voice",
        "+ https://voice.cdn.example/x/g/5/voice", "- https://panel.example/g/5/voice"}},
      {"panel, provider, a form sent, back to the panel",
       {"open https://panel.example/g/1/voice?app=1",
        "go https://panel.example/g/1/voice?app=1 https://panel.example/login https://id.example/authorize?c=1",
        "- https://id.example/authorize?c=1", "- https://panel.example/g/1/voice",
        "go https://id.example/login/submit https://panel.example/callback?code=x https://panel.example/g/1/voice?app=1",
        "+ https://panel.example/g/1/voice?app=1", "- https://id.example/authorize?c=1", "- https://id.example/"}},
      {"the provider shows more pages before the way back",
       {"open https://panel.example/g/1/voice", "go https://panel.example/g/1/voice https://id.example/a",
        "go https://id.example/b", "go https://id.example/c https://panel.example/g/1/voice",
        "+ https://panel.example/g/1/voice", "- https://id.example/c"}},
      {"a chain that ends on a page that is not a voice page",
       {"open https://panel.example/g/1/voice", "go https://panel.example/g/1/voice https://id.example/login",
        "go https://id.example/denied", "- https://id.example/denied", "- https://panel.example/g/1/voice",
        "- https://id.example/login"}},
      {"the voice page leads elsewhere: the chain is over",
       {"open https://v.example/g/1/voice", "go https://v.example/g/1/voice", "go https://evil.example/g/9/voice",
        "- https://evil.example/g/9/voice", "+ https://v.example/g/1/voice", "go https://evil.example/x https://v2.example/g/2/voice",
        "- https://v2.example/g/2/voice"}},
      {"a dropped link and a Forward step while the launcher shows",
       {"go https://drop.example/g/3/voice", "- https://drop.example/g/3/voice", "go " + L,
        "go https://old.example/g/1/voice", "- https://old.example/g/1/voice", "go " + L}},
      {"a navigation other than the named one, even with the launcher's announcement",
       {"open https://v.example/g/1/voice", "go https://drop.example/g/3/voice", "- https://drop.example/g/3/voice",
        "go https://v.example/g/1/voice", "- https://v.example/g/1/voice"}},
      {"the named navigation overtaken by another before it commits",
       {"open https://v.example/g/1/voice", "start https://v.example/g/1/voice", "go https://drop.example/g/3/voice",
        "- https://drop.example/g/3/voice"}},
      {"the address named must be the address opened",
       {"open https://v.example/g/1/voice", "go https://v.example/g/1/voice?app=1", "- https://v.example/g/1/voice"}},
      {"no one but the launcher names an address",
       {"open https://v.example/g/1/voice from https://v.example/g/1/voice", "go https://v.example/g/1/voice",
        "- https://v.example/g/1/voice", "go " + L, "open https://w.example/g/2/voice from " + std::string(kSetupPage),
        "go https://w.example/g/2/voice", "- https://w.example/g/2/voice", "go " + L,
        "open file:///C:/x/y.html", "go file:///C:/x/y.html", "- file:///C:/x/y.html"}},
      {"the launcher reached again, then a new chain",
       {"open https://a.example/g/1/voice", "go https://a.example/g/1/voice", "+ https://a.example/g/1/voice",
        "go " + L, "- https://a.example/g/1/voice", "go https://a.example/g/1/voice", "- https://a.example/g/1/voice",
        "go " + L, "open https://b.example/g/2/voice", "go https://b.example/g/2/voice", "+ https://b.example/g/2/voice",
        "- https://a.example/g/1/voice"}},
      {"back at the launcher in the middle of a chain: it is over",
       {"open https://panel.example/g/1/voice", "go https://panel.example/g/1/voice https://id.example/login",
        "go " + L, "go https://id.example/login/submit https://panel.example/g/1/voice",
        "- https://panel.example/g/1/voice"}},
      {"a stale announcement does not outlive the launcher document",
       {"open https://v.example/g/1/voice", "go " + L, "go https://v.example/g/1/voice", "- https://v.example/g/1/voice"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each script gets its own View, so no ask, chain or origin is carried over from the case
    // before.
    View v;
    v.run(c.steps);
  }
}

// Ways a page other than the one the user chose tried to become trusted, and the ways the chosen
// one must still get there.
TEST(Trust, SteeringAttacks) {
  const std::string L = kLauncher;
  // During a sign-in, ending on a voice link is not enough: the later navigation has to reach or
  // pass through the host the launcher named. So a redirect from the provider through the panel to
  // its separate voice host counts, while a click redirected to some other host's voice link does
  // not. History steps and reloads end an open chain, and an error page never counts, even at the
  // right address. Once a voice page has been reached, a new navigation to it after an error page
  // counts again.
  struct Case { const char* name; std::vector<std::string> steps; } cases[] = {
      {"the provider page navigates to another host's voice link",
       {"open https://panel.example/g/1/voice?app=1",
        "go https://panel.example/g/1/voice?app=1 https://panel.example/login https://id.example/authorize?c=1",
        "go https://evil.example/g/1/voice", "- https://evil.example/g/1/voice", "- https://panel.example/g/1/voice",
        "go https://panel.example/g/1/voice?app=1", "+ https://panel.example/g/1/voice?app=1",
        "- https://evil.example/g/1/voice"}},
      {"an advert on the sign-in page, its click redirected to a voice link",
       {"open https://panel.example/g/1/voice", "go https://panel.example/g/1/voice https://id.example/login",
        "go https://ads.example/click?x=1 https://evil.example/g/7/voice", "- https://evil.example/g/7/voice",
        "go https://evil.example/help https://evil.example/g/8/voice", "- https://evil.example/g/8/voice"}},
      {"the sign-in's way back redirects through the panel to its voice host",
       {"open https://panel.example/g/5/voice", "go https://panel.example/g/5/voice https://id.example/login",
        "go https://id.example/submit https://panel.example/callback https://voice.cdn.example/g/5/voice",
        "+ https://voice.cdn.example/g/5/voice", "- https://panel.example/g/5/voice"}},
      {"a history step into an old voice entry",
       {"open https://a.example/g/1/voice", "go https://a.example/g/1/voice", "go " + L,
        "open https://b.example/g/2/voice", "go https://b.example/g/2/voice https://id.example/login",
        "back https://a.example/g/1/voice", "- https://a.example/g/1/voice", "- https://b.example/g/2/voice"}},
      {"history steps and reloads neither start nor continue a chain",
       {"open https://panel.example/g/1/voice", "go https://panel.example/g/1/voice https://id.example/login",
        "back https://panel.example/g/1/voice", "- https://panel.example/g/1/voice", "go " + L,
        "open https://panel.example/g/1/voice", "go https://panel.example/g/1/voice https://id.example/login",
        "reload", "go https://panel.example/g/1/voice", "- https://panel.example/g/1/voice"}},
      {"an error page at the voice link",
       {"open https://v.example/g/1/voice", "error https://v.example/g/1/voice", "- https://v.example/g/1/voice",
        "reload", "- https://v.example/g/1/voice"}},
      {"the trusted voice page replaced by an error page at its own address",
       {"open https://v.example/g/1/voice", "go https://v.example/g/1/voice", "+ https://v.example/g/1/voice",
        "error https://v.example/g/1/voice", "- https://v.example/g/1/voice", "go https://v.example/g/1/voice",
        "+ https://v.example/g/1/voice"}},
      {"a '%' that starts no escape in the fragment or path",
       {"open https://v.example/g/1/voice?app=1#vol=50%", "go https://v.example/g/1/voice?app=1#vol=50%",
        "+ https://v.example/g/1/voice#vol=50%", "+ https://v.example/a%zz/b", "- https://evil.example/g/1/voice#%"}},
      {"the launcher's ask arriving after its own navigation",
       {"go https://v.example/g/1/voice?app=1", "- https://v.example/g/1/voice", "open https://v.example/g/1/voice?app=1",
        "go https://v.example/g/1/voice?app=1", "+ https://v.example/g/1/voice"}},
      {"the launcher's ask for something that is not a voice link",
       {"open https://v.example/login", "go https://v.example/login https://v.example/g/1/voice",
        "- https://v.example/g/1/voice", "go " + L, "open https://v.example/g/1/voice\n",
        "go https://v.example/g/1/voice\n", "- https://v.example/g/1/voice"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    View v;
    v.run(c.steps);
  }
}

// Two answers come back. The flag taken says that the message was the launcher's ask and is dealt
// with, while an empty address says that there is nothing to navigate to. A caller has to look at
// both. The query string is handed back unchanged.
TEST(Trust, TheHostNavigatesToWhatTheLauncherAsks) {
  PageTrust t(kApp, kSetup);
  t.documentCommitted(kLauncher, 1);
  auto o = t.opening(kLauncher, "open:https://v.example/g/1/voice?app=1&k=x");
  EXPECT_TRUE(o.taken);
  EXPECT_EQ(o.address, "https://v.example/g/1/voice?app=1&k=x");
  for (const char* no : {"open:https://v.example/", "open:http://v.example/g/1/voice", "open:javascript:alert(1)",
                         "open:https://v.example/g/1/voice x", "open:"}) {
    o = t.opening(kLauncher, no);
    EXPECT_TRUE(o.taken) << no;
    EXPECT_EQ(o.address, "") << no;
  }
}

// A step is refused only when three things meet: it goes back or forward, the user made it, and
// the voice page is on top. Change one of them and it is allowed.
TEST(Trust, SideButtonsDoNotTakeTheVoicePageAway) {
  View v;
  EXPECT_TRUE(v.t.historyStepAllowed(NavKind::backOrForward, true));  // the launcher: nothing to lose
  v.run({"open https://v.example/g/1/voice", "go https://v.example/g/1/voice"});
  EXPECT_FALSE(v.t.historyStepAllowed(NavKind::backOrForward, true));
  EXPECT_TRUE(v.t.historyStepAllowed(NavKind::backOrForward, false));  // the page's own script
  EXPECT_TRUE(v.t.historyStepAllowed(NavKind::reload, true));
  EXPECT_TRUE(v.t.historyStepAllowed(NavKind::newDocument, true));
  v.run({"go https://elsewhere.example/"});
  EXPECT_TRUE(v.t.historyStepAllowed(NavKind::backOrForward, true));
}

// The prefix is matched exactly, case and colon included. The source must be the launcher itself,
// so even the program's setup page is turned down.
TEST(Trust, OnlyTheLaunchersOpenMessageIsTaken) {
  PageTrust t(kApp, kSetup);
  EXPECT_TRUE(t.opening(kLauncher, "open:https://v.example/g/1/voice").taken);
  EXPECT_FALSE(t.opening(kLauncher, "opened:https://v.example/").taken);
  EXPECT_FALSE(t.opening(kLauncher, "Open:https://v.example/").taken);
  EXPECT_FALSE(t.opening("https://v.example/g/1/voice", "open:https://v.example/g/1/voice").taken);
  EXPECT_FALSE(t.opening(kSetupPage, "open:https://v.example/g/1/voice").taken);
}

// Both conditions are needed: a click in a foreign document and a script in the voice page each
// get false.
TEST(Trust, ExternalProgramsNeedATrustedDocumentAndAGesture) {
  View v;
  v.run({"open https://v.example/g/1/voice", "go https://v.example/g/1/voice"});
  struct Case { std::string from; bool gesture, want; } cases[] = {
      {"https://v.example/g/1/voice", true, true},   {"https://v.example/g/1/voice", false, false},
      {kLauncher, true, true},                       {kLauncher, false, false},
      {"https://evil.example/g/1/voice", true, false}, {"about:blank", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(v.t.externalLaunchAllowed(c.from, c.gesture), c.want) << c.from << " " << c.gesture;
  // A frame of the voice origin inside another site's page asks for nothing.
  v.run({"go https://evil.example/"});
  // The address is the one allowed above; only the top document has changed. The answer therefore
  // depends on what is showing, not on the origin alone.
  EXPECT_FALSE(v.t.externalLaunchAllowed("https://v.example/g/1/voice", true));
}

// A window.open from a click that names a size or a position is a popup (a panel's sign-in with
// another site); it is left to the runtime only for the voice page and the sign-in chain.
TEST(Trust, NewWindowRequests) {
  using enum NewWindowAction;
  const Opener voice = Opener::voicePage, chain = Opener::signInChain, other = Opener::other;
  const char* https = "https://id.example/authorize?popup=1";
  // A popup needs an opener other than Opener::other, a gesture, an https address in any case, and
  // a size or position. When one is missing, the request goes to the browser if externalAllowed is
  // set and is blocked if not. So the voice page's click on a plain http address gives external,
  // and the same from the chain, without that permission, gives blocked.
  struct Case { Opener opener; bool gesture; const char* uri; bool features, externalAllowed; NewWindowAction want; } cases[] = {
      {voice, true, https, true, true, popup},
      {chain, true, https, true, false, popup},
      {voice, true, "HTTPS://Id.example/a", true, true, popup},
      {voice, false, https, true, false, blocked},       // a script's own window.open
      {chain, false, https, true, false, blocked},
      {other, true, https, true, false, blocked},        // an advert's frame, another site
      {other, true, https, true, true, external},        // the launcher: its links go to the browser
      {voice, true, "http://id.example/a", true, true, external},
      {chain, true, "http://id.example/a", true, false, blocked},
      {voice, true, "javascript:alert(1)", true, true, external},  // openExternal refuses the address
      {voice, true, https, false, true, external},       // a link to a new tab
      {chain, true, https, false, false, blocked},
  };
  for (const auto& c : cases) {
    // The values are filled in by position, and the two flags at the end are both bool, so
    // swapping them would still compile.
    NewWindowAsk ask{c.opener, c.gesture, c.uri, c.features, c.externalAllowed};
    EXPECT_EQ(newWindowAction(ask), c.want) << int(c.opener) << " " << c.gesture << " " << c.uri << " " << c.features;
  }
}

// The result depends on the opener's address and on what is on top. The sign-in page is
// signInChain only while it is the top document of an open chain, and voicePage needs the voice
// page to be showing.
TEST(Trust, OpenersOfNewWindows) {
  View v;
  EXPECT_EQ(v.t.openerOf(kLauncher), Opener::other);
  v.run({"open https://panel.example/g/1/voice", "go https://panel.example/g/1/voice https://id.example/login"});
  EXPECT_EQ(v.t.openerOf("https://id.example/login"), Opener::signInChain);
  EXPECT_EQ(v.t.openerOf("https://ads.example/banner"), Opener::other);  // a frame on the sign-in page
  v.run({"go https://id.example/submit https://panel.example/g/1/voice"});
  EXPECT_EQ(v.t.openerOf("https://panel.example/g/1/voice"), Opener::voicePage);
  // The same address was signInChain a moment ago. The commit of the panel's voice page has ended
  // the chain.
  EXPECT_EQ(v.t.openerOf("https://id.example/login"), Opener::other);
  // A page the voice page leads to is no chain, and its frames of the voice origin open nothing.
  v.run({"go https://elsewhere.example/"});
  EXPECT_EQ(v.t.openerOf("https://elsewhere.example/"), Opener::other);
  EXPECT_EQ(v.t.openerOf("https://panel.example/embed"), Opener::other);
  // An error page at a voice link, and a page reached without the launcher's ask, are no chain.
  v.run({"go " + std::string(kLauncher), "open https://v.example/g/1/voice", "error https://v.example/g/1/voice"});
  EXPECT_EQ(v.t.openerOf("https://v.example/g/1/voice"), Opener::other);
  v.run({"go https://drop.example/login"});
  EXPECT_EQ(v.t.openerOf("https://drop.example/login"), Opener::other);
}

// The launcher's automatic open is the same ask, marked; a retry arms the same link again.
TEST(Trust, TheAutomaticOpenAndItsRetry) {
  // The prefix auto: follows the same rules as open:, from the launcher only and for voice links
  // only, and also sets the automatic flag.
  View v;
  auto o = v.t.opening(kLauncher, "auto:https://v.example/g/1/voice?app=1");
  EXPECT_TRUE(o.taken && o.automatic);
  EXPECT_EQ(o.address, "https://v.example/g/1/voice?app=1");
  EXPECT_FALSE(v.t.opening(kLauncher, "open:https://v.example/g/1/voice?app=1").automatic);
  EXPECT_FALSE(v.t.opening("https://v.example/g/1/voice", "auto:https://v.example/g/1/voice").taken);
  EXPECT_EQ(v.t.opening(kLauncher, "auto:https://v.example/login").address, "");
  v.run({"open https://v.example/g/1/voice?app=1", "error https://v.example/g/1/voice?app=1",
         "- https://v.example/g/1/voice"});
  // After the failed open the launcher is no longer on top and its ask is spent, so the next
  // navigation would not count. This call names the link again without a message from the
  // launcher.
  v.t.reopening("https://v.example/g/1/voice?app=1");
  v.run({"go https://v.example/g/1/voice?app=1", "+ https://v.example/g/1/voice"});
  // Only a voice link is armed.
  v.run({"go " + std::string(kLauncher)});
  v.t.reopening("https://v.example/login");
  // The login address was not armed, so the redirect to a real voice link at the end of this
  // navigation does not count.
  v.run({"go https://v.example/login https://v.example/g/1/voice", "- https://v.example/g/1/voice"});
}

// Any path on the voice origin will do, but scheme and host must match. The kinds 1, 2, 4 and 6
// are granted and 0, 3 and 5 are not. The launcher itself is granted none.
TEST(Trust, DevicePermissionsOnlyForTheVoiceOriginAndTheFourKinds) {
  View v;
  v.run({"open https://v.example/g/1/voice", "go https://v.example/g/1/voice"});
  struct Case { const char* uri; int kind; bool want; } cases[] = {
      {"https://v.example/g/1/voice", 1, true},  {"https://v.example/x", 2, true},
      {"https://v.example/", 4, true},           {"https://v.example/", 6, true},
      {"https://v.example/", 3, false},          {"https://v.example/", 0, false},
      {"https://v.example/", 5, false},          {"https://other.example/", 1, false},
      {"http://v.example/", 1, false},           {kLauncher, 1, false},
  };
  for (auto c : cases) EXPECT_EQ(v.t.permissionAllowed(c.uri, c.kind), c.want) << c.uri << " kind " << c.kind;
  // The voice origin in a frame of a page that is not the voice page: the runtime decides.
  v.run({"go https://evil.example/embeds-voice"});
  EXPECT_FALSE(v.t.permissionAllowed("https://v.example/g/1/voice", kPermMicrophone));
  // No new ask is needed here. The voice origin is remembered while the view is elsewhere, and a
  // new navigation to its link brings the permissions back.
  v.run({"go https://v.example/g/1/voice"});
  EXPECT_TRUE(v.t.permissionAllowed("https://v.example/g/1/voice", kPermMicrophone));
}

}  // namespace
}  // namespace bh
