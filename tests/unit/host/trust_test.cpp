#include "host/trust.h"

#include <gtest/gtest.h>

namespace bh {
namespace {

const char* kApp = "C:\\Users\\J\xC3\xB6rg\\AppData\\Local\\Brenthollow\\app";
const char* kSetup = "C:\\Users\\J\xC3\xB6rg\\AppData\\Local\\Temp\\BrenthollowSetup";
const char* kLauncher = "file:///C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/app/index.html";
const char* kSetupPage = "file:///C:/Users/J%C3%B6rg/AppData/Local/Temp/BrenthollowSetup/setup.html#srv=x";

TEST(Trust, LocalPathsOfFileAddresses) {
  struct Case { const char* in; const char* want; } cases[] = {
      {"file:///C:/a/b.html", "C:\\a\\b.html"},
      {"file:///c:/a%20b/c.html?x#y", "c:\\a b\\c.html"},
      {"file:///C:/a%2F..%2Fb", nullptr},   // an escaped step is still a step
      {"file:///C:/a/../b", nullptr},
      {"file:///C:/a/./b", nullptr},
      {"file://server/share/a.html", nullptr},
      {"file:///a/b.html", nullptr},
      {"https://a.b/C:/x", nullptr},
      {"file:///C:/a%00b", nullptr},
      {"FILE:///C:/x", "C:\\x"},
  };
  for (const auto& c : cases) {
    auto got = localPathOf(c.in);
    if (c.want) EXPECT_EQ(got.value_or("<none>"), c.want) << c.in;
    else EXPECT_FALSE(got) << c.in << " gave " << *got;
  }
}

TEST(Trust, OriginsAndVoiceLinks) {
  EXPECT_EQ(httpsOrigin("https://Voice.Example.com/g/1/voice?app=1"), "https://voice.example.com");
  EXPECT_EQ(httpsOrigin("https://a.b:443/x"), "https://a.b");
  EXPECT_EQ(httpsOrigin("https://a.b:8443/x"), "https://a.b:8443");
  EXPECT_EQ(httpsOrigin("https://user@a.b/x"), "https://a.b");
  EXPECT_EQ(httpsOrigin("http://a.b/x"), "");
  EXPECT_EQ(httpsOrigin("file:///C:/x"), "");
  EXPECT_EQ(httpsOrigin("https:///x"), "");

  for (const char* ok : {"https://a.b/g/12/voice", "https://a.b/g/12/voice/", "https://a.b/panel/g/3/voice?app=1&k=x",
                         "https://a.b:8443/g/3/voice#f"})
    EXPECT_TRUE(isVoiceLink(ok)) << ok;
  for (const char* no : {"http://a.b/g/1/voice", "https://a.b/g//voice", "https://a.b/g/1/voice/x",
                         "https://a.b/g/1/voice//", "https://a.b/g/x1/voice", "https://a.b/1/voice", "https://a.b/"})
    EXPECT_FALSE(isVoiceLink(no)) << no;
}

TEST(Trust, OwnPagesAreTrustedByFolder) {
  PageTrust t(kApp, kSetup);
  EXPECT_EQ(t.senderOf(kLauncher), Sender::page);
  EXPECT_EQ(t.senderOf("file:///c:/users/J%C3%B6RG/appdata/local/brenthollow/APP/index.html#open=x"), Sender::page);
  EXPECT_EQ(t.senderOf(kSetupPage), Sender::setupPage);
  EXPECT_EQ(t.senderOf("file:///C:/Users/J%C3%B6rg/AppData/Local/Temp/BrenthollowSetup/index.html"), Sender::page);
  struct { const char* source; } untrusted[] = {
      {"file:///C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/index.html"},  // beside the folder, not in it
      {"file:///C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/apps/index.html"},
      {"file:///C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/app/../x.html"},
      {"file:///C:/Users/J%C3%B6rg/Downloads/setup.html"},
      {"file://evil/C:/Users/J%C3%B6rg/AppData/Local/Brenthollow/app/index.html"},
      {"https://a.b/g/1/voice"},
      {"about:blank"},
      {""},
  };
  for (auto u : untrusted) EXPECT_EQ(t.senderOf(u.source), Sender::untrusted) << u.source;
  EXPECT_TRUE(t.isLauncher(kLauncher));
  EXPECT_FALSE(t.isLauncher(kSetupPage));
}

TEST(Trust, VoiceOriginComesOnlyFromTheLauncherNavigation) {
  PageTrust t(kApp, kSetup);
  // Before the launcher sends the view anywhere, no site is trusted.
  EXPECT_EQ(t.senderOf("https://voice.example/g/1/voice"), Sender::untrusted);

  t.navigationStarting("https://voice.example/g/1/voice?app=1", false, 7, kLauncher);
  EXPECT_EQ(t.senderOf("https://voice.example/g/1/voice?app=1"), Sender::page);
  EXPECT_EQ(t.senderOf("https://VOICE.example:443/other/page"), Sender::page);  // same origin
  EXPECT_EQ(t.senderOf("https://voice.example:8443/g/1/voice"), Sender::untrusted);
  EXPECT_EQ(t.senderOf("http://voice.example/g/1/voice"), Sender::untrusted);
  EXPECT_EQ(t.senderOf("https://evil.example/g/1/voice"), Sender::untrusted);

  // The voice page links elsewhere: that site stays untrusted, even with a voice-looking path,
  // and the voice origin stays what it was.
  t.navigationStarting("https://evil.example/g/9/voice", false, 8, "https://voice.example/g/1/voice?app=1");
  EXPECT_EQ(t.senderOf("https://evil.example/g/9/voice"), Sender::untrusted);
  EXPECT_EQ(t.senderOf("https://voice.example/g/1/voice"), Sender::page);
}

TEST(Trust, RedirectsOfTheLauncherNavigationMoveTheOrigin) {
  PageTrust t(kApp, kSetup);
  t.navigationStarting("https://panel.example/g/1/voice?app=1", false, 3, kLauncher);
  t.navigationStarting("https://voice.panel.example/g/1/voice?app=1", true, 3, kLauncher);
  EXPECT_EQ(t.senderOf("https://voice.panel.example/g/1/voice"), Sender::page);
  EXPECT_EQ(t.senderOf("https://panel.example/g/1/voice"), Sender::untrusted);
  // A redirect of some other navigation changes nothing.
  t.navigationStarting("https://evil.example/", true, 4, kLauncher);
  EXPECT_EQ(t.senderOf("https://evil.example/"), Sender::untrusted);
  // Once another navigation has started, the old one's redirects are no longer followed.
  t.navigationStarting("https://elsewhere.example/", false, 5, "https://voice.panel.example/g/1/voice");
  t.navigationStarting("https://evil.example/", true, 3, "https://voice.panel.example/g/1/voice");
  EXPECT_EQ(t.senderOf("https://evil.example/"), Sender::untrusted);
  EXPECT_EQ(t.senderOf("https://voice.panel.example/"), Sender::page);
  // A redirect to plain http trusts nothing.
  t.navigationStarting("https://b.example/g/2/voice", false, 6, kLauncher);
  t.navigationStarting("http://b.example/g/2/voice", true, 6, kLauncher);
  EXPECT_EQ(t.senderOf("http://b.example/g/2/voice"), Sender::untrusted);
  EXPECT_EQ(t.senderOf("https://b.example/g/2/voice"), Sender::untrusted);
}

TEST(Trust, AnotherServerFromTheLauncherReplacesTheOrigin) {
  PageTrust t(kApp, kSetup);
  t.navigationStarting("https://a.example/g/1/voice", false, 1, kLauncher);
  t.navigationStarting(kLauncher, false, 2, "https://a.example/g/1/voice");
  t.navigationStarting("https://b.example/g/2/voice", false, 3, kLauncher);
  EXPECT_EQ(t.senderOf("https://b.example/g/2/voice"), Sender::page);
  EXPECT_EQ(t.senderOf("https://a.example/g/1/voice"), Sender::untrusted);
  // Not from the launcher page (the setup page, an unknown file), a voice link earns nothing.
  t.navigationStarting("https://c.example/g/3/voice", false, 4, kSetupPage);
  t.navigationStarting("https://d.example/g/3/voice", false, 5, "file:///C:/Users/x/index.html");
  EXPECT_EQ(t.senderOf("https://c.example/g/3/voice"), Sender::untrusted);
  EXPECT_EQ(t.senderOf("https://d.example/g/3/voice"), Sender::untrusted);
  // Nor does a link that is not a voice link.
  t.navigationStarting("https://e.example/g/3/voicex", false, 6, kLauncher);
  EXPECT_EQ(t.senderOf("https://e.example/"), Sender::untrusted);
}

TEST(Trust, DevicePermissionsOnlyForTheVoiceOrigin) {
  PageTrust t(kApp, kSetup);
  EXPECT_FALSE(t.permissionAllowed("https://v.example/g/1/voice", kPermMicrophone));
  t.navigationStarting("https://v.example/g/1/voice", false, 1, kLauncher);
  struct Case { const char* uri; int kind; bool want; } cases[] = {
      {"https://v.example/g/1/voice", 1, true},  {"https://v.example/x", 2, true},
      {"https://v.example/", 4, true},           {"https://v.example/", 6, true},
      {"https://v.example/", 3, false},          {"https://v.example/", 0, false},
      {"https://v.example/", 5, false},          {"https://other.example/", 1, false},
      {"http://v.example/", 1, false},           {kLauncher, 1, false},
  };
  for (auto c : cases) EXPECT_EQ(t.permissionAllowed(c.uri, c.kind), c.want) << c.uri << " kind " << c.kind;
}

}  // namespace
}  // namespace bh
