// Page messages and navigations under Wine: which addresses leave the view for the system's
// handlers, and what documents the host does not trust can reach (nothing).
#include <algorithm>

#include "fixture.h"

namespace bh::test {
namespace {

// Recording handlers for URL schemes, registered in the prefix for the test's duration (Wine
// reads them from HKLM\Software\Classes only); the previous handlers come back afterwards.
class SchemeHandlers {
 public:
  SchemeHandlers(const std::string& recorder, std::vector<std::string> schemes) : schemes_(std::move(schemes)) {
    for (const auto& s : schemes_) {
      std::wstring key = L"Software\\Classes\\" + wide(s);
      HKEY h = nullptr;
      bool existed = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS;
      if (existed) RegCloseKey(h);
      std::wstring old;
      wchar_t buf[1024];
      DWORD size = sizeof buf;
      if (RegGetValueW(HKEY_LOCAL_MACHINE, (key + L"\\shell\\open\\command").c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                       buf, &size) == ERROR_SUCCESS)
        old = buf;
      saved_.push_back({key, existed, old});
      std::wstring command = L"\"" + wide(recorder) + L"\" \"%1\"";
      RegSetKeyValueW(HKEY_LOCAL_MACHINE, (key + L"\\shell\\open\\command").c_str(), nullptr, REG_SZ, command.c_str(),
                      DWORD((command.size() + 1) * 2));
      RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"URL Protocol", REG_SZ, L"", 2);
    }
  }
  ~SchemeHandlers() {
    for (const auto& s : saved_) {
      if (!s.existed) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, s.key.c_str());
      } else if (!s.command.empty()) {
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, (s.key + L"\\shell\\open\\command").c_str(), nullptr, REG_SZ,
                        s.command.c_str(), DWORD((s.command.size() + 1) * 2));
      }
    }
  }

 private:
  struct Saved {
    std::wstring key;
    bool existed;
    std::wstring command;
  };
  std::vector<std::string> schemes_;
  std::vector<Saved> saved_;
};

class Pages : public ::testing::Test {
 protected:
  Stage stage;
  std::string recorder = stage.dir / "url_recorder.exe";
  std::string openedFile = stage.dir / "opened.txt";
  std::unique_ptr<SchemeHandlers> handlers;
  Proc program;

  void SetUp() override {
    copyFileTo(toolPath("url_recorder.exe"), recorder);
    handlers = std::make_unique<SchemeHandlers>(
        recorder, std::vector<std::string>{"http", "https", "mailto", "steam", "javascript", "fivem", "zindrel"});
    copyFileTo(programPath(), stage.exe);
    program = Proc(stage.exe, "", stage.env());
    ASSERT_TRUE(stage.waitLogged("commit " + stage.launcher()));
  }
  void TearDown() override {
    stage.standIn("message " + stage.launcher() + " quit");
    program.wait(10000);
  }
  std::vector<std::string> opened() { return readLines(openedFile); }
  // The launcher page asks for a server and the program navigates there (through any hops the
  // server redirects to).
  bool openFromLauncher(const std::string& hops) {
    std::string first = hops.substr(0, hops.find(' '));
    std::string commit = "commit " + hops.substr(hops.rfind(' ') + 1);
    std::size_t before = stage.timesLogged(commit);  // an earlier visit's commit does not count
    if (first != hops) stage.standIn("redirect " + hops);
    stage.standIn("message " + stage.launcher() + " open:" + first);
    return stage.waitLoggedAgain(commit, before);
  }
  // The voice page asks for the overlay with one speaker; true once it shows.
  bool showOverlayFrom(const std::string& voice) {
    stage.standIn("message " + voice + R"( ov2:{"st":"card","p":[{"id":"a","n":"Ann","s":true}]})");
    return waitFor(overlayShown);
  }
  static bool overlayShown() {
    HWND o = FindWindowW(L"BrenthollowOverlay", nullptr);
    return o && IsWindowVisible(o);
  }
  std::size_t countLogged(const std::string& text) {
    auto c = stage.calls();
    return std::size_t(std::count(c.begin(), c.end(), text));
  }
  // Each check ends with an address that must open: once it has, the earlier ones had their chance.
  void expectOpenedAfter(const std::string& sentinelSource, std::vector<std::string> want) {
    stage.standIn("message " + sentinelSource + " ext:https://sentinel.example/");
    // The handlers run as processes of their own, so they may write in any order: wait for all
    // that should come. The program starts each before handling the next message, so once the
    // sentinel's has written, every other handler exists; once none runs, all have written.
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
      return std::find(v.begin(), v.end(), s) != v.end();
    };
    ASSERT_TRUE(waitFor([&] {
      auto o = opened();
      return has(o, "https://sentinel.example/") && o.size() >= want.size() + 1;
    })) << "not all opened; opened: " << joined(opened());
    ASSERT_TRUE(waitFor([&] { return runningFrom(recorder).empty(); }))
        << "a handler did not end: " << runningFrom(recorder).size() << " running";
    auto o = opened();
    o.erase(std::find(o.begin(), o.end(), "https://sentinel.example/"));
    std::sort(o.begin(), o.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(o, want);
    DeleteFileW(wide(openedFile).c_str());
  }
};

TEST_F(Pages, ExtOpensOnlyTheAllowedSchemes) {
  const std::string l = stage.launcher();
  for (const char* text : {"ext:https://a.example/x?y=1", "ext:javascript:alert(1)", "ext:file:///C:/windows/win.ini",
                           "ext:fivem://connect/1.2.3.4", "ext:HTTPS://b.example/", "Ext:https://c.example/",
                           "ext: https://d.example/", "ext:mailto:a@b.example", "ext:steam://run/10",
                           "ext:http://e.example/"})
    stage.standIn("message " + l + " " + text);
  expectOpenedAfter(l, {"https://a.example/x?y=1", "mailto:a@b.example", "steam://run/10", "http://e.example/"});
}

TEST_F(Pages, NewWindowsAreNeverMadeAndNavigationsToOtherProgramsStop) {
  EXPECT_EQ(stage.standIn("newwindow gesture https://a.example/blank"), 1);
  EXPECT_EQ(stage.standIn("newwindow gesture javascript:alert(1)"), 1);
  EXPECT_EQ(stage.standIn("newwindow gesture fivem://connect/1"), 1);
  EXPECT_EQ(stage.standIn("navigate gesture mailto:a@b.example"), 0);
  EXPECT_EQ(stage.standIn("navigate gesture steam://run/10"), 0);
  EXPECT_EQ(stage.standIn("navigate gesture fivem://connect/1.2.3.4"), 0);
  EXPECT_TRUE(stage.logged("put_Cancel 1 fivem://connect/1.2.3.4"));
  EXPECT_EQ(stage.standIn("navigate https://a.example/page"), 1);
  EXPECT_EQ(stage.standIn("navigate " + stage.launcher()), 1);
  // The launcher's origin is no voice page's: its own links to other programs go through "ext:".
  expectOpenedAfter(stage.launcher(), {"https://a.example/blank"});
  EXPECT_FALSE(stage.logged("external dialog fivem://connect/1.2.3.4"));
}

TEST_F(Pages, UntrustedDocumentsGetNothing) {
  HWND w = hostWindow();
  ASSERT_TRUE(w);
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  // Before the launcher opened anything, a voice-looking page is just another site.
  for (const std::string& source : {voice, std::string("https://evil.example/"), std::string("about:blank"),
                                    std::string("file:///C:/windows/temp/x.html")}) {
    stage.standIn("message " + source + " close");
    stage.standIn("message " + source + " ext:https://from-untrusted.example/");
    stage.standIn("message " + source + " quit");
    stage.standIn("message " + source + " state");
    EXPECT_EQ(stage.standIn("permission 1 " + source), 0) << source;
    // Nor do the voice features: no key monitor, no capture of keys, no Steam settings.
    for (const char* text : {"keys-hello", "key-capture", "keys:65", "steam-lo?", "game-front", "duck:50"})
      stage.standIn("message " + source + " " + text);
  }
  stage.standIn("nonstring " + stage.launcher());
  expectOpenedAfter(stage.launcher(), {});
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(program.running());
  for (const std::string& call : stage.calls())
    EXPECT_FALSE(call.starts_with("PostWebMessageAsString") && call != "PostWebMessageAsString max:0") << call;

  // The launcher sends the view to the voice page: now that origin is heard.
  ASSERT_TRUE(openFromLauncher(voice));
  stage.standIn("message " + voice + " ext:https://from-voice.example/");
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 1);
  EXPECT_EQ(stage.standIn("permission 2 https://voice.example/other"), 1);
  EXPECT_EQ(stage.standIn("permission 4 " + voice), 1);
  EXPECT_EQ(stage.standIn("permission 6 " + voice), 1);
  EXPECT_EQ(stage.standIn("permission 3 " + voice), 0);  // geolocation: the runtime decides
  EXPECT_EQ(stage.standIn("permission 1 https://voice.example:8443/"), 0);
  expectOpenedAfter(stage.launcher(), {"https://from-voice.example/"});
  // The voice page's own requests reach the voice features.
  stage.standIn("message " + voice + " keys-hello");
  EXPECT_TRUE(stage.waitLogged("PostWebMessageAsString keys-ok"));
  EXPECT_TRUE(stage.waitLogged("PostWebMessageAsString feat:keys6,duck,overlay,ovnote,steamlo,ov2,ovfs,gamefront,keyblocked"));

  // A link in the voice page leads elsewhere, to a page with a voice-looking path.
  ASSERT_EQ(stage.standIn("navigate https://evil.example/g/2/voice"), 1);
  stage.standIn("message https://evil.example/g/2/voice ext:https://from-evil.example/");
  stage.standIn("message https://evil.example/g/2/voice close");
  EXPECT_EQ(stage.standIn("permission 1 https://evil.example/g/2/voice"), 0);
  expectOpenedAfter(voice, {});
  EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(Pages, VoicePageRequestsReachTheFeaturesAndTheAnswersComeBack) {
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  ASSERT_TRUE(openFromLauncher(voice));
  stage.standIn("message " + voice + " game-front");
  EXPECT_TRUE(stage.waitLogged("PostWebMessageAsString game-front:0"));
  // A minimised game window of cs2.exe is found and answered for.
  std::string game = stage.dir / "cs2.exe";
  copyFileTo(toolPath("game_window.exe"), game);
  unique_handle ready(CreateEventW(nullptr, TRUE, FALSE, L"bh-pages-game-ready"));
  Proc running(game, "SDL_app min bh-pages-game-ready", {});
  ASSERT_EQ(WaitForSingleObject(ready.get(), 15000), WAIT_OBJECT_0);
  stage.standIn("message " + voice + " game-front");
  EXPECT_TRUE(stage.waitLogged("PostWebMessageAsString game-front:1"));
  // No Steam in this profile: the Steam request says so.
  stage.standIn("message " + voice + " steam-lo?");
  EXPECT_TRUE(stage.waitLogged("PostWebMessageAsString steam-lo:nosteam"));
}

// The voice page's renderer fails: what the page asked for ends with it (the overlay shows it here,
// as Wine has no audio device to duck), and the page is loaded again.
TEST_F(Pages, ARendererFailureEndsWhatThePageAskedFor) {
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  ASSERT_TRUE(openFromLauncher(voice));
  ASSERT_TRUE(showOverlayFrom(voice)) << "the overlay never came up";
  stage.standIn("fail 1");
  EXPECT_TRUE(stage.waitLogged("Reload"));
  EXPECT_TRUE(waitFor([&] { return !overlayShown(); })) << "the overlay outlived the page";
  EXPECT_EQ(stage.faults(), std::vector<std::string>{});
}

TEST_F(Pages, RedirectsOfTheVoiceNavigationAreFollowed) {
  ASSERT_TRUE(openFromLauncher("https://panel.example/g/5/voice?app=1 https://voice.panel.example/g/5/voice"));
  EXPECT_EQ(stage.standIn("permission 1 https://voice.panel.example/g/5/voice"), 1);
  EXPECT_EQ(stage.standIn("permission 1 https://panel.example/g/5/voice"), 0);
  stage.standIn("message https://panel.example/g/5/voice ext:https://from-panel.example/");
  expectOpenedAfter("https://voice.panel.example/g/5/voice", {});
}

// A panel that signs its users in with another site: the view goes to the provider and back.
TEST_F(Pages, ASignInRoundTripTrustsThePanelsVoicePageAndNeverTheProvider) {
  const std::string provider = "https://id.example/authorize?client=panel";
  const std::string voice = "https://panel.example/g/1/voice?app=1";
  ASSERT_TRUE(openFromLauncher("https://panel.example/g/1/voice?app=1 https://panel.example/login " + provider));
  stage.standIn("message " + provider + " keys-hello");
  EXPECT_EQ(stage.standIn("permission 1 " + provider), 0);
  // The user signs in: the form is sent, and the provider sends the view back to the panel.
  ASSERT_EQ(stage.standIn("navigate gesture https://id.example/login/submit https://panel.example/callback?code=x " + voice),
            1);
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 1);
  EXPECT_EQ(stage.standIn("permission 1 " + provider), 0);
  stage.standIn("message " + provider + " keys-hello");
  stage.standIn("message " + voice + " keys-hello");
  ASSERT_TRUE(stage.waitLogged("PostWebMessageAsString feat:keys6,duck,overlay,ovnote,steamlo,ov2,ovfs,gamefront,keyblocked"));
  // Messages are handled in the order they came, so the provider's would have been answered first.
  EXPECT_EQ(countLogged("PostWebMessageAsString keys-ok"), 1u);
  stage.standIn("message " + provider + " ext:https://from-provider.example/");
  expectOpenedAfter(voice, {});
}

// A link dropped on the window while the launcher shows goes nowhere trusted, voice link or not.
TEST_F(Pages, ANavigationTheLauncherDidNotNameIsNotTrusted) {
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  ASSERT_EQ(stage.standIn("navigate gesture " + voice), 1);
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 0);
  stage.standIn("message " + voice + " keys-hello");
  // Only the launcher's "open:" counts; the voice page's own is dropped like any unknown text.
  stage.standIn("message " + voice + " open:" + voice);
  ASSERT_EQ(stage.standIn("navigate gesture " + voice), 1);
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 0);
  // Back at the launcher, "state" is answered through the same queue, after anything the voice
  // page's texts caused (which a page that is not trusted never hears).
  ASSERT_EQ(stage.standIn("navigate " + stage.launcher()), 1);
  std::size_t before = countLogged("PostWebMessageAsString max:0");
  stage.standIn("message " + stage.launcher() + " state");
  ASSERT_TRUE(waitFor([&] { return countLogged("PostWebMessageAsString max:0") > before; }));
  EXPECT_EQ(countLogged("PostWebMessageAsString keys-ok"), 0u);
}

// Other programs start only for a user's click in a trusted document.
TEST_F(Pages, ExternalProgramsOpenOnlyForAClickInATrustedDocument) {
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  ASSERT_TRUE(openFromLauncher(voice));
  EXPECT_EQ(stage.standIn("newwindow https://a.example/popup"), 1);  // a script, or a frame's advert
  EXPECT_EQ(stage.standIn("newwindow gesture https://a.example/chat-link"), 1);
  EXPECT_EQ(stage.standIn("navigate steam://run/1"), 0);
  EXPECT_EQ(stage.standIn("navigate gesture steam://run/2"), 0);
  EXPECT_EQ(stage.standIn("navigate mailto:x@a.example"), 0);
  EXPECT_EQ(stage.standIn("navigate gesture mailto:y@a.example"), 0);
  expectOpenedAfter(voice, {"https://a.example/chat-link", "steam://run/2", "mailto:y@a.example"});
  EXPECT_TRUE(stage.logged("put_Cancel 1 steam://run/1"));
  EXPECT_TRUE(stage.logged("put_Cancel 1 mailto:x@a.example"));

  ASSERT_EQ(stage.standIn("navigate gesture https://evil.example/"), 1);
  EXPECT_EQ(stage.standIn("newwindow gesture https://b.example/"), 1);
  EXPECT_EQ(stage.standIn("newwindow https://c.example/"), 1);
  EXPECT_EQ(stage.standIn("navigate gesture steam://run/3"), 0);
  EXPECT_EQ(stage.standIn("navigate mailto:z@a.example"), 0);
  expectOpenedAfter(stage.launcher(), {});
}

// A page in the view cannot hand itself to this program through the program's own link scheme.
TEST_F(Pages, TheProgramsOwnLinksAreStoppedInTheView) {
  const std::string link = "zindrel://open/?u=https%3A%2F%2Fevil.example%2Fg%2F1%2Fvoice";
  EXPECT_EQ(stage.standIn("navigate gesture " + link), 0);
  EXPECT_TRUE(stage.logged("put_Cancel 1 " + link));
  EXPECT_EQ(stage.standIn("newwindow gesture " + link), 1);
  stage.standIn("message " + stage.launcher() + " ext:" + link);
  expectOpenedAfter(stage.launcher(), {});
}

// A quote in a trusted page's mail link stays inside the one address the mail program receives.
TEST_F(Pages, AQuoteInAnExternalAddressAddsNoArguments) {
  stage.standIn("message " + stage.launcher() + " ext:mailto:a@b.example?subject=x\" --flag \"y");
  stage.standIn("message " + stage.launcher() + " ext:steam://run/10//\" -silent");
  expectOpenedAfter(stage.launcher(), {"mailto:a@b.example?subject=x%22%20--flag%20%22y", "steam://run/10//%22%20-silent"});
}

// The launcher's ask and a navigation the page started itself reach the program in either order:
// only the program's own navigation makes the voice page trusted.
TEST_F(Pages, TheLaunchersAskUnderBothOrders) {
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  // The page's own navigation first, its message after it.
  stage.standIn("race " + stage.launcher() + " open:" + voice + " " + voice);
  ASSERT_TRUE(stage.waitLogged("Navigate " + voice));
  ASSERT_TRUE(waitFor([&] { return countLogged("commit " + voice) == 2; }));
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 1);
  // The usual order, from the launcher again.
  ASSERT_EQ(stage.standIn("navigate " + stage.launcher()), 1);
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 0);
  ASSERT_TRUE(openFromLauncher("https://second.example/g/2/voice?app=1"));
  EXPECT_EQ(stage.standIn("permission 1 https://second.example/g/2/voice"), 1);
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 0);
}

// Pages reached from the chosen server's sign-in steer the view to another host's voice link.
TEST_F(Pages, SteeringToAnotherHostsVoiceLinkEarnsNothing) {
  const std::string voice = "https://panel.example/g/1/voice?app=1";
  ASSERT_TRUE(openFromLauncher(voice + " https://panel.example/login https://id.example/authorize"));
  // The provider's page (or an advert on it) navigates to a voice link of its own.
  ASSERT_EQ(stage.standIn("navigate https://evil.example/g/1/voice"), 1);
  EXPECT_EQ(stage.standIn("permission 1 https://evil.example/g/1/voice"), 0);
  ASSERT_EQ(stage.standIn("navigate gesture https://ads.example/click https://evil.example/g/2/voice"), 1);
  EXPECT_EQ(stage.standIn("permission 1 https://evil.example/g/2/voice"), 0);
  // A history step back to the panel's voice page continues nothing either.
  ASSERT_EQ(stage.standIn("navigate back " + voice), 1);
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 0);
  // The runtime's error page at the voice link: never trusted, and it gets the host's strip.
  ASSERT_TRUE(openFromLauncher("https://v.example/g/1/voice?app=1"));
  EXPECT_EQ(stage.standIn("permission 1 https://v.example/g/1/voice"), 1);
  EXPECT_EQ(stage.standIn("navigate error https://v.example/g/1/voice?app=1"), 0);
  EXPECT_EQ(stage.standIn("permission 1 https://v.example/g/1/voice"), 0);
  stage.standIn("message https://v.example/g/1/voice?app=1 ext:https://from-error.example/");
  ASSERT_EQ(stage.standIn("navigate " + stage.launcher()), 1);
  expectOpenedAfter(stage.launcher(), {});
}

// Frames inside the trusted voice page: an advert opens no window and no program, and another
// program's link from any frame never reaches the runtime's own "open this app?" dialog.
TEST_F(Pages, FramesAskForNothing) {
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  ASSERT_TRUE(openFromLauncher(voice));
  EXPECT_TRUE(stage.logged("put_AllowExternalDrop 0"));
  EXPECT_EQ(stage.standIn("newwindow gesture frame=https://ads.example/banner https://ads.example/landing"), 1);
  EXPECT_EQ(stage.standIn("frame gesture https://ads.example/banner steam://run/99"), 0);
  EXPECT_EQ(stage.standIn("frame gesture https://ads.example/banner zindrel://open/?u=x"), 0);
  EXPECT_EQ(stage.standIn("navigate gesture from=https://ads.example steam://run/98"), 0);
  EXPECT_EQ(stage.standIn("frame gesture https://voice.example/embed zindrel://open/?u=y"), 0);
  // The voice page's own frame and link, with a click: they open.
  EXPECT_EQ(stage.standIn("frame gesture https://voice.example/embed steam://run/7"), 0);
  EXPECT_EQ(stage.standIn("newwindow gesture frame=" + voice + " https://voice.example/help"), 1);
  expectOpenedAfter(voice, {"steam://run/7", "https://voice.example/help"});
  for (const std::string& call : stage.calls()) EXPECT_FALSE(call.starts_with("external dialog")) << call;
}

// A runtime from before the external-scheme event and the later controller and argument
// interfaces: the program still starts and serves the voice page, and no link to another program,
// from the page or any of its frames, reaches the runtime's own dialog.
class OldRuntime : public Pages {
 protected:
  void SetUp() override {
    stage.script("runtime old\n");
    Pages::SetUp();
  }
};

TEST_F(OldRuntime, LinksToOtherProgramsStopWithoutTheExternalSchemeEvent) {
  ASSERT_TRUE(stage.logged("QueryInterface webview refused")) << "the program never asked for the later view";
  EXPECT_FALSE(stage.logged("add_LaunchingExternalUriScheme"));
  EXPECT_FALSE(stage.logged("put_AllowExternalDrop 0"));
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  ASSERT_TRUE(openFromLauncher(voice));
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 1);
  // Frames: the event does not say which frame asked, so every link to another program stops,
  // the voice page's own frame's as well; the frames' web pages load.
  EXPECT_EQ(stage.standIn("frame gesture https://ads.example/banner https://ads.example/next"), 1);
  for (const std::string& link : {std::string("steam://run/99"), std::string("zindrel://open/?u=x"),
                                  std::string("ZINDREL://open/?u=y"), std::string("mailto:a@b.example")}) {
    EXPECT_EQ(stage.standIn("frame gesture https://ads.example/banner " + link), 0) << link;
    EXPECT_TRUE(stage.logged("put_Cancel 1 " + link)) << link;
  }
  EXPECT_EQ(stage.standIn("frame gesture https://voice.example/embed steam://run/7"), 0);
  // The top document's own navigations stop in NavigationStarting; the voice page's click opens.
  EXPECT_EQ(stage.standIn("navigate gesture zindrel://open/?u=z"), 0);
  EXPECT_EQ(stage.standIn("navigate gesture steam://run/8"), 0);
  expectOpenedAfter(voice, {"steam://run/8"});
  for (const std::string& call : stage.calls()) EXPECT_FALSE(call.starts_with("external dialog")) << call;
  EXPECT_EQ(stage.faults(), std::vector<std::string>{});
  EXPECT_TRUE(program.running());
}

// Back and Forward from the side mouse buttons while the voice page shows are cancelled; a
// download link leaves the page and its features in place.
TEST_F(Pages, SideButtonsAndDownloadsKeepTheCall) {
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  ASSERT_TRUE(openFromLauncher(voice));
  ASSERT_TRUE(showOverlayFrom(voice)) << "the overlay never came up";
  EXPECT_EQ(stage.standIn("navigate gesture back " + stage.launcher()), 0);
  EXPECT_TRUE(stage.logged("put_Cancel 1 " + stage.launcher()));
  EXPECT_EQ(stage.standIn("navigate gesture forward https://voice.example/g/2/voice"), 0);
  EXPECT_EQ(stage.standIn("navigate gesture abort https://voice.example/files/log.zip"), 0);
  EXPECT_TRUE(stage.logged("aborted https://voice.example/files/log.zip"));
  EXPECT_EQ(stage.standIn("permission 1 " + voice), 1);
  EXPECT_TRUE(overlayShown()) << "the features ended without a new document";
  // The page's own script going back is the page's choice; the features end with the page.
  EXPECT_EQ(stage.standIn("navigate back " + stage.launcher()), 1);
  EXPECT_TRUE(waitFor([&] { return !overlayShown(); })) << "the overlay outlived the page";
}

// A foreign page gets the host's strip with its host and a button back to the launcher.
TEST_F(Pages, TheCaptionStripShowsAForeignHostAndLeadsBack) {
  HWND w = hostWindow();
  ASSERT_TRUE(w);
  ASSERT_EQ(stage.standIn("navigate gesture https://shop.example/offer"), 1);
  // The view moved down by the strip (32 units at 96 DPI, below the 5-unit margin).
  ASSERT_TRUE(waitFor([&] {
    auto c = stage.calls();
    return std::any_of(c.begin(), c.end(), [](const std::string& l) { return l.starts_with("put_Bounds 5 37 "); });
  }));
  // A click on the strip's left end goes back to the launcher.
  PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  ASSERT_TRUE(stage.waitLogged("Navigate " + stage.launcher()));
  ASSERT_TRUE(waitFor([&] { return countLogged("commit " + stage.launcher()) == 2; }));
  EXPECT_EQ(stage.faults(), std::vector<std::string>{});
}

// A panel that signs in with another site in a popup (window.open with a size, from a click):
// the runtime's own popup of the same profile, which reports back to its opener and closes. A
// link for a new tab still goes to the system's browser; other popups stay blocked.
TEST_F(Pages, SignInPopupsOpenAsPopupsAndOthersAsBefore) {
  const std::string voice = "https://panel.example/g/1/voice?app=1";
  ASSERT_TRUE(openFromLauncher(voice));
  const std::string signIn = "https://id.example/authorize?popup=1";
  EXPECT_EQ(stage.standIn("newwindow gesture size=500,600 " + signIn), 0);
  EXPECT_TRUE(stage.logged("popup left to the runtime " + signIn));
  EXPECT_EQ(stage.standIn("newwindow gesture https://panel.example/help"), 1);       // a new tab
  EXPECT_EQ(stage.standIn("newwindow pos=10,10 https://ads.example/by-script"), 1);  // no click
  EXPECT_EQ(stage.standIn("newwindow gesture frame=https://ads.example/banner size=300,250 https://ads.example/pop"), 1);
  expectOpenedAfter(voice, {"https://panel.example/help"});

  // A page of the sign-in chain (the panel's own login page) opens its provider's popup too.
  ASSERT_EQ(stage.standIn("navigate " + stage.launcher()), 1);
  ASSERT_TRUE(openFromLauncher("https://panel.example/g/2/voice?app=1 https://panel.example/login"));
  EXPECT_EQ(stage.standIn("newwindow gesture pos=0,0 size=400,500 https://id.example/authorize?c=2"), 0);
  EXPECT_TRUE(stage.logged("popup left to the runtime https://id.example/authorize?c=2"));

  // A page nobody chose (reached from the launcher, so in no sign-in chain) gets nothing, popup
  // or not.
  ASSERT_EQ(stage.standIn("navigate " + stage.launcher()), 1);
  ASSERT_EQ(stage.standIn("navigate gesture https://evil.example/"), 1);
  EXPECT_EQ(stage.standIn("newwindow gesture size=500,600 https://evil.example/pop"), 1);
  EXPECT_EQ(stage.standIn("newwindow gesture https://evil.example/tab"), 1);
  expectOpenedAfter(stage.launcher(), {});
  for (const std::string& call : stage.calls())
    EXPECT_FALSE(call.starts_with("popup left to the runtime https://ads.example") ||
                 call.starts_with("popup left to the runtime https://evil.example"))
        << call;
}

// The program started with Windows before the network was up: the launcher's automatic open of
// the last server ends on an error page, and the program tries again by itself (the first try
// comes 2 seconds later).
TEST_F(Pages, TheServerOpenedAtStartIsTriedAgainUntilItLoads) {
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  stage.standIn("offline 1");
  stage.standIn("message " + stage.launcher() + " auto:" + voice);
  ASSERT_TRUE(stage.waitLogged("error page " + voice));
  EXPECT_EQ(stage.standIn("permission 1 https://voice.example/g/1/voice"), 0);
  // The network is back: the next try loads the voice page, trusted, with nobody's input.
  ASSERT_TRUE(stage.waitLogged("commit " + voice, 20000));
  EXPECT_EQ(countLogged("Navigate " + voice), 2u);
  EXPECT_EQ(stage.standIn("permission 1 https://voice.example/g/1/voice"), 1);
  stage.standIn("message " + voice + " keys-hello");
  EXPECT_TRUE(stage.waitLogged("PostWebMessageAsString keys-ok"));
  EXPECT_EQ(stage.faults(), std::vector<std::string>{});
}

// The user goes back to the launcher from the error page (the strip's button): no more tries.
TEST_F(Pages, TriesEndWhenTheUserGoesBack) {
  HWND w = hostWindow();
  ASSERT_TRUE(w);
  const std::string voice = "https://voice.example/g/1/voice?app=1";
  stage.standIn("offline 100");
  stage.standIn("message " + stage.launcher() + " auto:" + voice);
  ASSERT_TRUE(stage.waitLogged("error page " + voice));
  ASSERT_TRUE(waitFor([&] {
    auto c = stage.calls();
    return std::any_of(c.begin(), c.end(), [](const std::string& l) { return l.starts_with("put_Bounds 5 37 "); });
  })) << "no strip over the error page";
  PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  ASSERT_TRUE(waitFor([&] { return countLogged("commit " + stage.launcher()) == 2; }));
  std::size_t tries = countLogged("Navigate " + voice);
  // Had they gone on, the next would come 2 seconds after the last error page (4 after the
  // second, 8 after the third, when a slow machine let tries pass before the click): none comes
  // in longer than that.
  int due = 1000 << std::min<std::size_t>(tries, 5);
  EXPECT_FALSE(waitFor([&] { return countLogged("Navigate " + voice) > tries; }, due + 1000)) << "tried again";
  // A click on the launcher opens a server as always, and its error page is not tried again.
  stage.standIn("message " + stage.launcher() + " open:" + voice);
  ASSERT_TRUE(waitFor([&] { return countLogged("error page " + voice) == tries + 1; }));
  EXPECT_FALSE(waitFor([&] { return countLogged("Navigate " + voice) > tries + 1; }, 3000)) << "a click's open was tried again";
  // Nor is the launcher's automatic open once the user has been elsewhere: the launcher shown
  // again opens the last server by itself, but that is no start of the program.
  ASSERT_EQ(stage.standIn("navigate " + stage.launcher()), 1);
  stage.standIn("message " + stage.launcher() + " auto:" + voice);
  ASSERT_TRUE(waitFor([&] { return countLogged("error page " + voice) == tries + 2; }));
  EXPECT_FALSE(waitFor([&] { return countLogged("Navigate " + voice) > tries + 2; }, 3000)) << "a later automatic open was tried again";
  // The error page hears no one; the launcher again, for the quit at the end.
  ASSERT_EQ(stage.standIn("navigate " + stage.launcher()), 1);
}

}  // namespace
}  // namespace bh::test
