// runWindow inside the test process, with the runtime stand-in: the queue of texts posted before
// the view is ready, the fixed window with its owner, and the failures.
#include <algorithm>
#include <atomic>

#include "base/identity.h"
#include "base/process_win.h"
#include "fixture.h"
#include "host/failures_testing.h"
#include "host/host.h"

namespace bh::test {
namespace {

// One stage for the process: the stand-in, once loaded, stays loaded from its first folder.
Stage& stage() {
  static Stage* s = [] {
    auto* st = new Stage;
    for (const auto& e : st->env()) {
      std::size_t eq = e.find('=');
      SetEnvironmentVariableW(wide(e.substr(0, eq)).c_str(), wide(e.substr(eq + 1)).c_str());
    }
    return st;
  }();
  return *s;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteFileW(wide(joinPath(stage().runtime, "log.txt")).c_str());
    stage().script("");
  }
  void TearDown() override {
    if (driver.joinable()) driver.join();
  }
  std::vector<std::string> calls() { return stage().calls(); }
  std::size_t count(const std::string& line) {
    auto c = calls();
    return std::size_t(std::count(c.begin(), c.end(), line));
  }
  std::size_t countStarting(const std::string& prefix) {
    auto c = calls();
    return std::size_t(std::count_if(c.begin(), c.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
  }
  std::thread driver;
};

// The runtime's settings in this process's environment: none once the view has its controller.
std::string runtimeVariable(const wchar_t* name) {
  wchar_t buf[1024];
  return GetEnvironmentVariableW(name, buf, 1024) ? narrow(buf) : "<unset>";
}
const std::string kBackground = "WEBVIEW2_DEFAULT_BACKGROUND_COLOR=FF0B0D12";

TEST_F(Window, TextsQueuedBeforeTheViewIsReadyFollowTheFirstNavigationInOrder) {
  stage().script("controller hold\n");
  const std::string launcher = stage().launcher();
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("CreateCoreWebView2Controller window"));
    for (int i = 0; i < 10; ++i) post("t" + std::to_string(i));
    post(std::string("with\0nul", 8));  // has no UTF-16 form: never handed to the runtime
    EXPECT_EQ(stage().standIn("release"), 1);
    ASSERT_TRUE(stage().waitLogged("commit " + launcher));
    stage().standIn("message " + launcher + " quit");
  });
  EXPECT_TRUE(runWindow({"Brenthollow", launcher, 1280, 820, false, false}, {}));
  driver.join();
  // The runtime drops a text whose document is navigated away from before it arrives, so the
  // texts wait until the first document has loaded, then all arrive, in order.
  auto c = calls();
  auto loaded = std::find(c.begin(), c.end(), "commit " + launcher);
  ASSERT_NE(loaded, c.end());
  std::vector<std::string> posted, delivered;
  for (auto it = loaded; it != c.end(); ++it) {
    if (it->starts_with("PostWebMessageAsString ")) posted.push_back(it->substr(23));
    if (it->starts_with("delivered ")) delivered.push_back(it->substr(10));
  }
  std::vector<std::string> want;
  for (int i = 0; i < 10; ++i) want.push_back("t" + std::to_string(i));
  want.push_back("max:0");
  ASSERT_GE(posted.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(posted.begin(), posted.begin() + 11), want);
  ASSERT_GE(delivered.size(), want.size()) << "every text reached the page";
  EXPECT_EQ(std::vector<std::string>(delivered.begin(), delivered.begin() + 11), want);
  for (auto& line : c) {
    EXPECT_EQ(line.find("with"), std::string::npos) << line;
    EXPECT_FALSE(line.starts_with("dropped ")) << line;
  }
}

TEST_F(Window, FixedWindowHearsItsOwnerOnlyFromTheSetupPage) {
  const std::string setupPage = fileURLOfPath(joinPath(claimSetupFolder(), "setup.html"));
  const std::string page = setupPage + "#srv=https%3A%2F%2Fa.example%2Fg%2F1%2Fvoice";
  std::vector<std::string> owner;
  std::atomic<HWND> seen{};
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + page));
    HWND w = hostWindow();
    seen = w;
    EXPECT_TRUE(IsWindowVisible(w)) << "a fixed window shows even when asked to start hidden";
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 620);
    EXPECT_EQ(r.bottom - r.top, 460);
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(r.left + 2, r.top + 2)), HTCLIENT);
    wchar_t title[64] = {};
    GetWindowTextW(w, title, 64);
    EXPECT_STREQ(title, L"Brenthollow Setup");
    stage().standIn("message " + page + " install:{\"Desk\":true}");
    stage().standIn("message " + stage().launcher() + " launch");      // a page of the program, not the setup page
    stage().standIn("message https://evil.example/setup.html launch");  // not the program's at all
    stage().standIn("message " + page + " keys-unknown");
    stage().standIn("message " + page + " close");
  });
  EXPECT_TRUE(runWindow({"Brenthollow Setup", page, 620, 460, true, true},
                        {.owner = [&](const std::string& m) { owner.push_back(m); }}));
  driver.join();
  EXPECT_EQ(owner, (std::vector<std::string>{"install:{\"Desk\":true}", "keys-unknown"}));
  EXPECT_FALSE(IsWindow(seen));
  auto c = calls();
  EXPECT_NE(std::find(c.begin(), c.end(), "put_Bounds 0 0 620 460"), c.end()) << "no margin in a fixed window";
}

TEST_F(Window, FailuresReturnFalseAndLeaveNoQuitBehind) {
  for (const char* script : {"entry fail\n", "environment fail\n", "controller null\n"}) {
    stage().script(script);
    EXPECT_FALSE(runWindow({"Brenthollow", stage().launcher(), 1280, 820, false, false}, {})) << script;
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << script;
    EXPECT_FALSE(hostWindow()) << script;
  }
}

// Dragged to a monitor of another DPI, the window takes the rectangle the system suggests and the
// view is laid out again inside it (the margin at the window's own DPI).
TEST_F(Window, DpiChangeTakesTheSuggestedRectangle) {
  const std::string launcher = stage().launcher();
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + launcher));
    HWND w = hostWindow();
    RECT suggested{40, 30, 40 + 1500, 30 + 1000};
    SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(w, &now);
    EXPECT_EQ(now.left, 40);
    EXPECT_EQ(now.top, 30);
    EXPECT_EQ(now.right - now.left, 1500);
    EXPECT_EQ(now.bottom - now.top, 1000);
    RECT client{};
    GetClientRect(w, &client);
    int m = 5 * GetDpiForWindow(w) / 96;
    std::string bounds = "put_Bounds " + std::to_string(m) + " " + std::to_string(m) + " " +
                         std::to_string(client.right - m) + " " + std::to_string(client.bottom - m);
    EXPECT_TRUE(stage().waitLogged(bounds)) << bounds;
    stage().standIn("message " + launcher + " quit");
  });
  EXPECT_TRUE(runWindow({"Brenthollow", launcher, 1280, 820, false, true}, {}));
}

// The runtime's processes fail: the page's renderer is reloaded, the browser process's exit makes
// the view again in the same window on the address it was on, and the third failure within a
// minute ends in the failure path. Each time, what the page had asked for ends with it.
TEST_F(Window, ProcessFailuresRecoverThenFallBack) {
  const std::string launcher = stage().launcher();
  const std::string voice = "https://voice.example/g/1/voice";
  std::atomic<int> pageGone{0};
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + launcher));
    ASSERT_EQ(stage().standIn("navigate " + voice), 1);
    stage().standIn("fail 1");
    EXPECT_TRUE(stage().waitLogged("Reload"));
    EXPECT_EQ(pageGone, 1);
    stage().standIn("fail 6");  // the GPU process: the runtime makes a new one itself
    EXPECT_EQ(pageGone, 1);
    stage().standIn("fail 0");
    EXPECT_EQ(pageGone, 2);
    EXPECT_TRUE(stage().waitLogged("Navigate " + voice)) << "the new view loads the address the old one was on";
    EXPECT_TRUE(stage().waitLogged("commit " + voice));
    stage().standIn("fail 1");
  });
  EXPECT_FALSE(runWindow({"Brenthollow", launcher, 1280, 820, false, true}, {.pageGone = [&] { ++pageGone; }}))
      << "three failures within a minute end in the failure path";
  driver.join();
  EXPECT_EQ(pageGone, 3);
  EXPECT_FALSE(hostWindow());
  auto c = calls();
  EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string& l) { return l.starts_with("CreateWebViewEnvironment"); }), 2);
  EXPECT_EQ(std::count(c.begin(), c.end(), "add_ProcessFailed"), 2) << "registered again on the new view";
  // The browser process of the new view starts with its controller, and the background colour is
  // read per controller: both controllers saw the runtime's settings, and nothing else keeps them.
  EXPECT_EQ(count("controller env " + kBackground), 2u);
  EXPECT_EQ(countStarting("controller env WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--autoplay-policy"), 2u);
  EXPECT_EQ(runtimeVariable(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR"), "<unset>");
  EXPECT_EQ(runtimeVariable(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"), "<unset>");
  EXPECT_EQ(stage().faults(), std::vector<std::string>{});
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The view comes up in a window that is already active, at the start and after a recreate: the
// focus moves into it then, so the page has the keys without a click.
TEST_F(Window, FocusMovesIntoTheViewThatComesUpInAnActiveWindow) {
  const std::string launcher = stage().launcher();
  std::atomic<bool> active{false};
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + launcher));
    active = GetForegroundWindow() == hostWindow();
    stage().standIn("fail 0");
    EXPECT_TRUE(waitFor([&] { return count("commit " + launcher) == 2; }, 10000));
    stage().standIn("message " + launcher + " quit");
  });
  EXPECT_TRUE(runWindow({"Brenthollow", launcher, 1280, 820, false, false}, {}));
  driver.join();
  ASSERT_TRUE(active) << "the shown window is the active one";
  // Each view: made visible, focused, then loaded; before the view there was nothing to focus.
  auto c = calls();
  std::vector<std::string> order;
  for (auto& l : c)
    if (l == "put_IsVisible 1" || l == "MoveFocus 0" || l == "Navigate " + launcher) order.push_back(l);
  EXPECT_EQ(order, (std::vector<std::string>{"put_IsVisible 1", "MoveFocus 0", "Navigate " + launcher, "put_IsVisible 1",
                                             "MoveFocus 0", "Navigate " + launcher}));
}

// The renderer hangs on a busy machine: the runtime reports it every few seconds. The test drives
// the clock the reports are timed by, so forty seconds of reports take none. Nothing happens for
// the first thirty seconds, then the page is reloaded once, and however long it lasts the window
// never gives up for it.
TEST_F(Window, AHangReportedForFortySecondsReloadsOnceAndNeverFallsBack) {
  const std::string launcher = stage().launcher();
  const std::string voice = "https://voice.example/g/1/voice";
  std::atomic<int> pageGone{0};
  std::atomic<int> at{0};
  const auto zero = ProcessFailures::clock::now();
  useFailureClock([&] { return zero + std::chrono::seconds(at.load()); });
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + launcher));
    ASSERT_EQ(stage().standIn("navigate " + voice), 1);
    for (int s = 0; s <= 40; s += 5) {
      at = s;
      ASSERT_EQ(stage().standIn("fail 2"), 1);
      // The report is handled inside the sent command: its reload, if any, is already logged.
      EXPECT_EQ(count("Reload"), s < 30 ? 0u : 1u) << "after the report at " << s << " s";
      EXPECT_EQ(pageGone, s < 30 ? 0 : 1) << "the call ends only with the reload";
    }
    stage().standIn("message " + launcher + " quit");
  });
  bool ok = runWindow({"Brenthollow", launcher, 1280, 820, false, true}, {.pageGone = [&] { ++pageGone; }});
  driver.join();
  useFailureClock(nullptr);
  EXPECT_TRUE(ok) << "no fallback for a hang";
  EXPECT_EQ(countStarting("CreateWebViewEnvironment"), 1u);
  EXPECT_EQ(stage().faults(), std::vector<std::string>{});
}

// The runtime's passing creation failures (another copy still holds the user-data folder; the old
// browser processes were just ended) are tried again, from a new environment, after a short wait
// each; with the runtime's settings present at each try. A failure that does not pass ends in
// the failure path after the last retry.
TEST_F(Window, TransientCreationFailuresAreTriedAgain) {
  const std::string launcher = stage().launcher();
  stage().script("environment fail 800700AA 1\ncontroller fail 8007139F 1\n");
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + launcher, 20000));
    stage().standIn("message " + launcher + " quit");
  });
  EXPECT_TRUE(runWindow({"Brenthollow", launcher, 1280, 820, false, true}, {}));
  driver.join();
  EXPECT_TRUE(stage().logged("environment failed 0x800700AA"));
  EXPECT_TRUE(stage().logged("controller failed 0x8007139F"));
  EXPECT_EQ(countStarting("CreateWebViewEnvironment"), 3u) << "the first, then one after each failure";
  EXPECT_EQ(countStarting("CreateCoreWebView2Controller"), 2u);
  EXPECT_EQ(count("env " + kBackground), 3u) << "set at each environment's creation";
  EXPECT_EQ(count("controller env " + kBackground), 2u) << "and still at each controller's";
  EXPECT_EQ(runtimeVariable(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR"), "<unset>");

  DeleteFileW(wide(joinPath(stage().runtime, "log.txt")).c_str());
  stage().script("environment fail 8007139F 99\n");
  EXPECT_FALSE(runWindow({"Brenthollow", launcher, 1280, 820, false, true}, {}));
  EXPECT_EQ(countStarting("CreateWebViewEnvironment"), 4u) << "three retries, then the failure path";
  EXPECT_FALSE(hostWindow());
  EXPECT_EQ(runtimeVariable(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR"), "<unset>");
}

// A document that draws no caption of its own (here an external site) gets the host's strip at
// the top, which moves the window; the program's own page on top again takes the whole area back.
TEST_F(Window, UntrustedDocumentsGetTheCaptionStrip) {
  const std::string launcher = stage().launcher();
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + launcher));
    HWND w = hostWindow();
    RECT client{}, outer{};
    GetClientRect(w, &client);
    GetWindowRect(w, &outer);
    int k = GetDpiForWindow(w);
    int m = 5 * k / 96, strip = 32 * k / 96;
    auto bounds = [&](int top) {
      return "put_Bounds " + std::to_string(m) + " " + std::to_string(top) + " " + std::to_string(client.right - m) +
             " " + std::to_string(client.bottom - m);
    };
    LPARAM inStrip = MAKELPARAM(outer.left + 200, outer.top + m + strip / 2);
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, inStrip), HTCLIENT) << "the launcher draws its own caption";

    ASSERT_EQ(stage().standIn("navigate https://elsewhere.example/sign-in"), 1);
    EXPECT_TRUE(stage().waitLogged(bounds(m + strip))) << bounds(m + strip);
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, inStrip), HTCAPTION);
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(outer.left + 200, outer.top + m + strip + 20)), HTCLIENT);

    ASSERT_EQ(stage().standIn("navigate " + launcher), 1);
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, inStrip), HTCLIENT);
    auto c = calls();
    auto last = std::find_if(c.rbegin(), c.rend(), [](const std::string& l) { return l.starts_with("put_Bounds"); });
    ASSERT_NE(last, c.rend());
    EXPECT_EQ(*last, bounds(m)) << "the view has the whole area again";
    stage().standIn("message " + launcher + " quit");
  });
  EXPECT_TRUE(runWindow({"Brenthollow", launcher, 1280, 820, false, false}, {}));
}

// Log-off or shutdown: the process may be ended right after WM_ENDSESSION, so the clean-up the
// caller handed in runs then, once, and the tray icon goes; a cancelled session end changes nothing.
// The clean quit a later installer asks for closes the view the way "quit" does.
TEST_F(Window, SessionEndCleansUpAndTheQuitMessageEndsTheWindow) {
  const std::string launcher = stage().launcher();
  std::atomic<int> cleanUps{0};
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + launcher));
    HWND w = hostWindow();
    EXPECT_TRUE(SendMessageW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)) << "the session may end";
    SendMessageW(w, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_EQ(cleanUps, 0) << "a cancelled session end";
    SendMessageW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(cleanUps, 1);
    EXPECT_TRUE(IsWindow(w)) << "the system ends the process, not the window";
    PostMessageW(w, RegisterWindowMessageW(L"Brenthollow.Quit"), 0, 0);
  });
  EXPECT_TRUE(runWindow({"Brenthollow", launcher, 1280, 820, false, true}, {.sessionEnd = [&] { ++cleanUps; }}));
  driver.join();
  EXPECT_EQ(cleanUps, 1);
  EXPECT_FALSE(hostWindow());
  EXPECT_TRUE(stage().logged("Close"));
  EXPECT_EQ(stage().faults(), std::vector<std::string>{});
}

// An installer's Restart Manager asks the program to close (ENDSESSION_CLOSEAPP): nothing ends the
// process for it, so the window ends the clean way, as "quit" does, and the installer can go on.
TEST_F(Window, TheRestartManagersCloseEndsTheWindow) {
  const std::string launcher = stage().launcher();
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + launcher));
    HWND w = hostWindow();
    EXPECT_TRUE(SendMessageW(w, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP));
    SendMessageW(w, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
  });
  EXPECT_TRUE(runWindow({"Brenthollow", launcher, 1280, 820, false, true}, {}));
  driver.join();
  EXPECT_FALSE(hostWindow());
  EXPECT_TRUE(stage().logged("Close"));
  EXPECT_EQ(stage().faults(), std::vector<std::string>{});
}

// Log-off ends the runtime's browser once the session may end: that exit is not recovered from
// (no new view, nor the browser fallback) while the end stands; a called-off end makes the view
// again.
TEST_F(Window, ABrowserExitWhileTheSessionMayEndIsLeftAlone) {
  const std::string launcher = stage().launcher();
  std::atomic<int> pageGone{0}, cleanUps{0};
  driver = std::thread([&] {
    ASSERT_TRUE(stage().waitLogged("commit " + launcher));
    HWND w = hostWindow();
    EXPECT_TRUE(SendMessageW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    stage().standIn("fail 0");
    EXPECT_EQ(countStarting("CreateWebViewEnvironment"), 1u);
    SendMessageW(w, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // called off: the closed view comes back
    EXPECT_TRUE(waitFor([&] { return count("commit " + launcher) == 2; }, 10000)) << "recovered";

    EXPECT_TRUE(SendMessageW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    stage().standIn("fail 0");
    stage().standIn("fail 0");
    stage().standIn("fail 0");  // three exits within a minute would otherwise end in the fallback
    SendMessageW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(cleanUps, 1);
    PostMessageW(w, RegisterWindowMessageW(L"Brenthollow.Quit"), 0, 0);
  });
  EXPECT_TRUE(runWindow({"Brenthollow", launcher, 1280, 820, false, true},
                        {.sessionEnd = [&] { ++cleanUps; }, .pageGone = [&] { ++pageGone; }}))
      << "no fallback while the session ends";
  driver.join();
  EXPECT_EQ(countStarting("CreateWebViewEnvironment"), 2u) << "only the called-off end made a new view";
  EXPECT_EQ(pageGone, 1);
  EXPECT_EQ(stage().faults(), std::vector<std::string>{});
}

}  // namespace
}  // namespace bh::test
