// runWindow inside the test process, with the runtime stand-in: the queue of texts posted before
// the view is ready, the fixed window with its owner, and the failures.
#include <algorithm>
#include <atomic>

#include "base/identity.h"
#include "base/process_win.h"
#include "fixture.h"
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
  std::thread driver;
};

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
    stage().standIn("fail 2");
  });
  EXPECT_FALSE(runWindow({"Brenthollow", launcher, 1280, 820, false, true}, {.pageGone = [&] { ++pageGone; }}))
      << "three failures within a minute end in the failure path";
  driver.join();
  EXPECT_EQ(pageGone, 3);
  EXPECT_FALSE(hostWindow());
  auto c = calls();
  EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string& l) { return l.starts_with("CreateWebViewEnvironment"); }), 2);
  EXPECT_EQ(std::count(c.begin(), c.end(), "add_ProcessFailed"), 2) << "registered again on the new view";
  EXPECT_EQ(stage().faults(), std::vector<std::string>{});
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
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

}  // namespace
}  // namespace bh::test
