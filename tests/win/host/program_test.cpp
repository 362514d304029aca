// The whole program under Wine: the installed copy comes up in its window with the runtime
// stand-in, routes page messages, hides to the tray, ends, falls back, and hands a second start
// to the running window.
#include <algorithm>

#include "fixture.h"

namespace bh::test {
namespace {

const std::string kVoice = "https://voice.example/g/1/voice?app=1";
const std::string kLink = "zindrel://open/?u=https%3A%2F%2Fvoice.example%2Fg%2F1%2Fvoice";
const std::string kOpen = "#open=https%3A%2F%2Fvoice.example%2Fg%2F1%2Fvoice";

class Program : public ::testing::Test {
 protected:
  Stage stage;
  std::vector<Proc> procs;

  // Programs still running end the way a user ends them, so nothing of theirs lingers into the
  // next test; a process that does not end is terminated by its handle.
  void TearDown() override {
    for (auto& p : procs)
      if (p && p.running()) {
        stage.standIn("message " + stage.launcher() + " quit");
        p.wait(5000);
      }
    EXPECT_EQ(stage.faults(), std::vector<std::string>{});
  }

  // Starts the installed copy; with `ready`, waits until the launcher page is loaded.
  Proc& start(const std::string& args = "", bool ready = true) {
    if (!fileExists(stage.exe)) copyFileTo(programPath(), stage.exe);
    procs.emplace_back(stage.exe, args, stage.env());
    EXPECT_TRUE(procs.back()) << "not started";
    if (ready) {
      EXPECT_TRUE(stage.waitLogged("commit " + stage.launcher())) << joinCalls();
    }
    return procs.back();
  }
  Proc secondStart(const std::string& args) {
    Proc p(stage.exe, args, stage.env());
    EXPECT_EQ(p.wait(15000), 0) << "the second start did not hand over and end";
    return p;
  }
  LRESULT page(const std::string& source, const std::string& text) {
    return stage.standIn("message " + source + " " + text);
  }
  LRESULT fromLauncher(const std::string& text) { return page(stage.launcher(), text); }
  // A page message travels through the program's loop; this marks where its effects end.
  void settle() {
    std::string mark = "PostWebMessageAsString max:0";
    std::size_t before = count(mark);
    fromLauncher("state");
    EXPECT_TRUE(waitFor([&] { return count(mark) > before; })) << joinCalls();
  }
  std::size_t count(const std::string& text) {
    auto c = stage.calls();
    return std::count(c.begin(), c.end(), text);
  }
  std::size_t countPrefix(const std::string& prefix) {
    auto c = stage.calls();
    return std::count_if(c.begin(), c.end(), [&](const std::string& s) { return s.starts_with(prefix); });
  }
  std::string joinCalls() {
    std::string s;
    for (auto& c : stage.calls()) s += "  " + c + "\n";
    return s;
  }
};

TEST_F(Program, ComesUpInOrderCentredAndFrameless) {
  start();
  std::vector<std::string> want = {
      "CreateWebViewEnvironmentWithOptionsInternal 1 0 " + joinPath(stage.base, "webview") + " null",
      "env WEBVIEW2_DEFAULT_BACKGROUND_COLOR=FF0B0D12",
      "env WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--autoplay-policy=no-user-gesture-required "
      "--disable-background-timer-throttling --disable-renderer-backgrounding "
      "--disable-backgrounding-occluded-windows "
      "--disable-features=CalculateNativeWinOcclusion,IntensiveWakeUpThrottling",
      "user-data folder exists",
      "AddRef environment",
      "CreateCoreWebView2Controller window",
      // The runtime's settings are still there for the browser process and the controller.
      "controller env WEBVIEW2_DEFAULT_BACKGROUND_COLOR=FF0B0D12",
      "controller env WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--autoplay-policy=no-user-gesture-required "
      "--disable-background-timer-throttling --disable-renderer-backgrounding "
      "--disable-backgrounding-occluded-windows "
      "--disable-features=CalculateNativeWinOcclusion,IntensiveWakeUpThrottling",
      "AddRef controller",
      "get_CoreWebView2",
      "get_Settings",
      "put_IsStatusBarEnabled 0",
      "put_AreDevToolsEnabled 0",
      "put_IsZoomControlEnabled 0",
      "add_WebMessageReceived",
      "add_NewWindowRequested",
      "add_PermissionRequested",
      "add_DocumentTitleChanged",
      "add_NavigationStarting",
      "add_ProcessFailed",
      "add_NavigationCompleted",
      "add_ContentLoading",
      "add_LaunchingExternalUriScheme",
      "put_AllowExternalDrop 0",
      "put_Bounds 5 5 1275 815",
      "put_IsVisible 1",
      "MoveFocus 0",  // the window is active: the page gets the keys at once
      "Navigate " + stage.launcher(),
  };
  auto calls = stage.calls();
  ASSERT_GE(calls.size(), want.size()) << joinCalls();
  // The stand-in escapes backslashes in its log.
  std::string folder = want[0];
  std::string escaped;
  for (char c : folder) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  want[0] = escaped;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(calls[i], want[i]) << "call " << i;
  for (auto& c : calls) {
    EXPECT_EQ(c.find("unexpected"), std::string::npos) << c;
    EXPECT_EQ(c.find("[wrong thread]"), std::string::npos) << c;
    EXPECT_EQ(c.find("refused"), std::string::npos) << c;
  }

  HWND w = hostWindow();
  ASSERT_TRUE(w);
  EXPECT_TRUE(IsWindowVisible(w));
  RECT work, r, client;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(w, &r);
  GetClientRect(w, &client);
  EXPECT_EQ(r.right - r.left, 1280);
  EXPECT_EQ(r.bottom - r.top, 820);
  EXPECT_EQ(r.left, work.left + (work.right - work.left - 1280) / 2);
  EXPECT_EQ(r.top, work.top + (work.bottom - work.top - 820) / 2);
  // The whole window is client area; the margin answers the resize zones.
  EXPECT_EQ(client.right, 1280);
  EXPECT_EQ(client.bottom, 820);
  auto hit = [&](int x, int y) { return SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  EXPECT_EQ(hit(r.left + 3, r.top + 400), HTLEFT);
  EXPECT_EQ(hit(r.left + 3, r.top + 3), HTTOPLEFT);
  EXPECT_EQ(hit(r.right - 2, r.bottom - 2), HTBOTTOMRIGHT);
  EXPECT_EQ(hit(r.left + 600, r.top + 400), HTCLIENT);
  // Titles of the page become the window's.
  stage.standIn("title Voice \xC2\xB7 Server 1");
  wchar_t text[64] = {};
  GetWindowTextW(w, text, 64);
  EXPECT_EQ(narrow(text), "Voice \xC2\xB7 Server 1");
}

TEST_F(Program, WindowCommandsMatchExactly) {
  start();
  HWND w = hostWindow();
  ASSERT_TRUE(w);

  // The twins first: none of them may do anything.
  for (const char* twin : {"Max", "max ", " max", "MIN", "min ", "Close", "close ", "State", "state ", "Quit",
                           "quit ", "Drag", "drag ", "Ring", "ring "})
    fromLauncher(twin);
  settle();
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_FALSE(IsIconic(w));
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(count("PostWebMessageAsString max:0"), 2u) << joinCalls();  // ready + settle

  fromLauncher("max");
  EXPECT_TRUE(waitFor([&] { return IsZoomed(w) != 0; }));
  EXPECT_TRUE(stage.waitLogged("PostWebMessageAsString max:1"));
  RECT c;
  GetClientRect(w, &c);
  EXPECT_TRUE(stage.waitLogged("put_Bounds 0 0 " + std::to_string(c.right) + " " + std::to_string(c.bottom)))
      << joinCalls();
  // Maximised, the client area leaves out the frame and padded border beyond the screen's edge.
  RECT outer;
  GetWindowRect(w, &outer);
  UINT dpi = GetDpiForWindow(w);
  int fx = GetSystemMetricsForDpi(SM_CXFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
  int fy = GetSystemMetricsForDpi(SM_CYFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
  EXPECT_EQ(c.right, outer.right - outer.left - 2 * fx);
  EXPECT_EQ(c.bottom, outer.bottom - outer.top - 2 * fy);
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(outer.left + fx + 1, outer.top + fy + 1)), HTCLIENT);
  fromLauncher("max");
  EXPECT_TRUE(waitFor([&] { return !IsZoomed(w); }));

  fromLauncher("min");
  EXPECT_TRUE(waitFor([&] { return IsIconic(w) != 0; }));
  ShowWindow(w, SW_RESTORE);

  std::size_t states = count("PostWebMessageAsString max:0");
  fromLauncher("state");
  EXPECT_TRUE(waitFor([&] { return count("PostWebMessageAsString max:0") > states; }));

  fromLauncher("close");
  EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(w); }));
  EXPECT_TRUE(procs.back().running());
  fromLauncher("ring");
  EXPECT_TRUE(waitFor([&] { return IsWindowVisible(w) != 0; }));

  // As on the launcher page: the button goes down on the page's header, the page asks to drag.
  RECT r;
  GetWindowRect(w, &r);
  SetCursorPos(r.left + 400, r.top + 20);
  auto button = [](DWORD flag) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flag;
    SendInput(1, &in, sizeof in);
  };
  button(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(stage.waitLogged("view button down"));
  // The page's message returns at once: the move starts afterwards, from the window procedure,
  // not inside the runtime's event handler.
  fromLauncher("drag");
  GUITHREADINFO gi{};
  gi.cbSize = sizeof gi;
  DWORD thread = GetWindowThreadProcessId(w, nullptr);
  EXPECT_TRUE(waitFor([&] { return GetGUIThreadInfo(thread, &gi) && (gi.flags & GUI_INMOVESIZE); }, 5000));
  stage.standIn("title moving");  // reaches the stand-in through the move loop, outside any handler
  button(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(waitFor([&] { return GetGUIThreadInfo(thread, &gi) && !(gi.flags & GUI_INMOVESIZE); }, 5000));

  fromLauncher("quit");
  EXPECT_EQ(procs.back().wait(10000), 0);
  EXPECT_TRUE(stage.logged("Close"));
  EXPECT_FALSE(hostWindow());
}

TEST_F(Program, ClosingHidesToTheTrayAndTheTrayBringsItBack) {
  start();
  HWND w = hostWindow();
  ASSERT_TRUE(w);
  for (int round = 0; round < 2; ++round) {
    PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(w); }));
    EXPECT_TRUE(procs.back().running());
    PostMessageW(w, WM_APP + 2, 1, WM_MOUSEMOVE);  // ignored
    PostMessageW(w, WM_APP + 2, 1, WM_LBUTTONUP);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(w) != 0; }));
  }
  // The tray menu's quit ends the program although closing would only hide it.
  PostMessageW(w, WM_APP + 2, 1, WM_RBUTTONUP);
  HWND menu = nullptr;
  ASSERT_TRUE(waitFor([&] { return (menu = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu); }));
  for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN}) {
    PostMessageW(menu, WM_KEYDOWN, key, 0);
    PostMessageW(menu, WM_KEYUP, key, 0xC0000000);
  }
  EXPECT_EQ(procs.back().wait(10000), 0) << "the menu's quit did not end the program";
}

// At 192 DPI on a 1920 x 1080 screen the page's minimum (940 x 600 units) is taller than the
// screen: the window is still placed whole on it, bottom edge and resize border included.
TEST_F(Program, AHighDpiSmallScreenKeepsTheWholeWindowOnIt) {
  const wchar_t* desktop = L"Control Panel\\Desktop";
  DWORD before = 0, size = sizeof before;
  bool had = RegGetValueW(HKEY_CURRENT_USER, desktop, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &before, &size) ==
             ERROR_SUCCESS;
  DWORD high = 192;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, desktop, L"LogPixels", REG_DWORD, &high, sizeof high), ERROR_SUCCESS);
  scope_exit restore([&] {
    if (had) RegSetKeyValueW(HKEY_CURRENT_USER, desktop, L"LogPixels", REG_DWORD, &before, sizeof before);
    else RegDeleteKeyValueW(HKEY_CURRENT_USER, desktop, L"LogPixels");
  });
  start();
  HWND w = hostWindow();
  ASSERT_TRUE(w);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi);
  RECT r{};
  GetWindowRect(w, &r);
  // 1280 units are 2560 pixels at 192 DPI: the window is as wide as the work area allows.
  ASSERT_EQ(r.right - r.left, mi.rcWork.right - mi.rcWork.left) << "the program did not run at 192 DPI";
  EXPECT_GE(r.left, mi.rcWork.left);
  EXPECT_GE(r.top, mi.rcWork.top);
  EXPECT_LE(r.right, mi.rcWork.right);
  EXPECT_LE(r.bottom, mi.rcWork.bottom) << "the bottom edge is off the screen";
}

TEST_F(Program, StartedHiddenStaysHiddenUntilASecondStart) {
  start("--min");
  HWND w = hostWindow();
  ASSERT_TRUE(w);
  EXPECT_FALSE(IsWindowVisible(w));
  secondStart("");
  EXPECT_TRUE(waitFor([&] { return IsWindowVisible(w) != 0; }));
  EXPECT_EQ(countPrefix("Navigate "), 1u) << "a start without a target must not load anything";
}

// A first instance that holds the instance mutex and its window but no longer answers: a second
// start hands nothing to it and ends within its bound instead of hanging with it.
TEST_F(Program, ASecondStartDoesNotHangOnAHungFirstInstance) {
  std::string hung = stage.dir / "hung.exe";
  copyFileTo(toolPath("install_running_copy.exe"), hung);
  Proc first(hung, "--hang", {});
  ASSERT_TRUE(first);
  ASSERT_TRUE(waitFor([] {
    unique_handle mutex(OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\Brenthollow.Single"));
    return mutex && hostWindow();
  }));
  copyFileTo(programPath(), stage.exe);
  Proc second(stage.exe, kLink, stage.env());
  EXPECT_EQ(second.wait(30000), 0) << "the second start hung with the first";
  EXPECT_FALSE(stage.logged("Navigate " + stage.launcher() + kOpen)) << "nothing of its own was opened";
}

TEST_F(Program, SecondStartWithALinkOpensItInTheRunningWindow) {
  start();
  HWND w = hostWindow();
  ASSERT_TRUE(w);
  PostMessageW(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(waitFor([&] { return !IsWindowVisible(w); }));

  secondStart(kLink);
  EXPECT_TRUE(stage.waitLogged("Navigate " + stage.launcher() + kOpen)) << joinCalls();
  EXPECT_TRUE(waitFor([&] { return IsWindowVisible(w) != 0; }));
  EXPECT_EQ(GetForegroundWindow(), w);
  EXPECT_TRUE(procs.back().running());

  // Without a target the page stays where it is.
  std::size_t navigations = countPrefix("Navigate ");
  ShowWindow(w, SW_MINIMIZE);
  secondStart("");
  EXPECT_TRUE(waitFor([&] { return !IsIconic(w); }));
  EXPECT_EQ(countPrefix("Navigate "), navigations);
}

TEST_F(Program, ALinkForAWindowStillStartingIsLoadedFirst) {
  stage.script("controller hold\n");
  start("", false);
  ASSERT_TRUE(stage.waitLogged("CreateCoreWebView2Controller window")) << joinCalls();
  ASSERT_TRUE(waitFor([] { return hostWindow() != nullptr; }));
  secondStart(kLink);
  EXPECT_EQ(stage.standIn("release"), 1);
  ASSERT_TRUE(stage.waitLogged("commit " + stage.launcher() + kOpen)) << joinCalls();
  EXPECT_EQ(countPrefix("Navigate "), 1u) << joinCalls();
}

TEST_F(Program, CopyDataLoadsOnlyTheLaunchersOwnAddress) {
  start();
  HWND w = hostWindow();
  auto send = [&](const std::string& text) {
    COPYDATASTRUCT cds{1, DWORD(text.size()), const_cast<char*>(text.data())};
    return SendMessageW(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  };
  for (const std::string& bad : {std::string("https://evil.example/"), std::string("file:///C:/windows/win.ini"),
                                 stage.launcher() + "x", stage.launcher() + "#open=" + std::string(5000, 'a'),
                                 "javascript:alert(1)//" + stage.launcher()})
    EXPECT_EQ(send(bad), 1);
  COPYDATASTRUCT empty{1, 0, nullptr};
  EXPECT_EQ(SendMessageW(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 1);
  EXPECT_EQ(send(stage.launcher() + kOpen), 1);
  EXPECT_TRUE(stage.waitLogged("Navigate " + stage.launcher() + kOpen));
  EXPECT_EQ(countPrefix("Navigate "), 2u) << joinCalls();
}

TEST_F(Program, RuntimeThatNeverAnswersFallsBackToTheBrowserAfterTheLimit) {
  // The browser of the fallback records how it was started.
  std::string edge = joinPath(stage.local, "Microsoft\\Edge\\Application");
  createFolder(edge).value();
  copyFileTo(toolPath("url_recorder.exe"), joinPath(edge, "msedge.exe"));
  stage.script("environment never\n");
  Proc& p = start("", false);
  ASSERT_TRUE(waitFor([] { return hostWindow() != nullptr; }));
  EXPECT_EQ(p.wait(30000), 0);
  double seconds = p.secondsSinceStart();
  EXPECT_GE(seconds, 14.5);
  EXPECT_LT(seconds, 25.0);
  EXPECT_FALSE(hostWindow());
  EXPECT_EQ(countPrefix("Navigate "), 0u);
  // The browser is started, not waited for: it may write after the program has ended.
  std::vector<std::string> opened;
  waitFor([&] { return (opened = readLines(joinPath(edge, "opened.txt"))).size() >= 1; });
  ASSERT_EQ(opened.size(), 1u) << "the browser fallback was not started";
  EXPECT_TRUE(opened[0].starts_with("--app=" + stage.launcher())) << opened[0];
}

TEST_F(Program, RuntimeFailuresFallBackAtOnce) {
  std::string edge = joinPath(stage.local, "Microsoft\\Edge\\Application");
  createFolder(edge).value();
  copyFileTo(toolPath("url_recorder.exe"), joinPath(edge, "msedge.exe"));
  const char* scripts[] = {"entry fail\n", "environment fail\n", "environment null\n", "controller fail\n",
                           "controller null\n"};
  std::size_t n = 0;
  for (const char* script : scripts) {
    stage.script(script);
    Proc& p = start("", false);
    EXPECT_EQ(p.wait(10000), 0) << script;
    EXPECT_LT(p.secondsSinceStart(), 10.0) << script;
    EXPECT_EQ(countPrefix("Navigate "), 0u) << script;
    // The browser is started, not waited for: it may write after the program has ended.
    ++n;
    EXPECT_TRUE(waitFor([&] { return readLines(joinPath(edge, "opened.txt")).size() >= n; }))
        << script << ": no browser fallback";
  }
}

}  // namespace
}  // namespace bh::test

namespace bh::test {
namespace {

// The prefix's screen DPI for one test; the previous setting comes back afterwards.
class ScreenDpi {
 public:
  explicit ScreenDpi(DWORD dpi) {
    DWORD size = sizeof old_;
    had_ = RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", RRF_RT_REG_DWORD, nullptr, &old_,
                        &size) == ERROR_SUCCESS;
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
  }
  ~ScreenDpi() {
    if (had_) RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &old_, sizeof old_);
    else RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
  }

 private:
  DWORD old_ = 96;
  bool had_ = false;
};

TEST_F(Program, LengthsFollowTheDpi) {
  ScreenDpi dpi(144);
  start();
  HWND w = hostWindow();
  ASSERT_TRUE(w);
  RECT work, r;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(w, &r);
  // 1280 x 820 at 144 DPI asks for 1920 x 1230, capped to the work area and centred.
  int width = std::min<int>(1920, work.right - work.left), height = std::min<int>(1230, work.bottom - work.top);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);
  EXPECT_EQ(r.left, work.left + (work.right - work.left - width) / 2);
  EXPECT_TRUE(stage.logged("put_Bounds 7 7 " + std::to_string(width - 7) + " " + std::to_string(height - 7)))
      << joinCalls();
  MINMAXINFO mm{};
  SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  EXPECT_EQ(mm.ptMinTrackSize.x, 1410);
  EXPECT_EQ(mm.ptMinTrackSize.y, 900);
  auto hit = [&](int x, int y) { return SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  EXPECT_EQ(hit(r.left + 8, r.top + 300), HTLEFT);
  EXPECT_EQ(hit(r.left + 9, r.top + 300), HTCLIENT);
}

// A redirected profile: the program runs from a network share, loads its own page from there and
// hears it (the page's "quit" ends it). The runtime's profile stays on a local disk: the runtime
// is not made for a user-data folder on a network drive.
TEST(ProgramOnAShare, RunsFromTheShareAndHearsItsOwnPage) {
  ScratchDir share("host", networkShare());
  Stage stage(share / "local");
  ASSERT_TRUE(stage.launcher().starts_with("file://bhfiles/profiles/bh-host-")) << stage.launcher();
  copyFileTo(programPath(), stage.exe);
  Proc program(stage.exe, "", stage.env());
  ASSERT_TRUE(stage.waitLogged("commit " + stage.launcher())) << ::testing::PrintToString(stage.calls());
  EXPECT_TRUE(fileExists(joinPath(stage.base, "app\\index.html")));
  stage.standIn("message " + stage.launcher() + " quit");
  EXPECT_EQ(program.wait(10000), 0) << "the launcher page was not heard";
  const std::string created = "CreateWebViewEnvironmentWithOptionsInternal 1 0 ";
  auto c = stage.calls();
  auto at = std::find_if(c.begin(), c.end(), [&](const std::string& l) { return l.starts_with(created); });
  ASSERT_NE(at, c.end());
  std::string logged = at->substr(created.size(), at->size() - created.size() - std::string(" null").size());
  std::string folder;  // the stand-in escapes backslashes in its log
  for (std::size_t i = 0; i < logged.size(); ++i) {
    folder += logged[i];
    if (logged[i] == '\\' && i + 1 < logged.size() && logged[i + 1] == '\\') ++i;
  }
  EXPECT_TRUE(folder.size() > 3 && folder[1] == ':' && folder[2] == '\\') << "on a local drive: " << folder;
  EXPECT_TRUE(folder.ends_with("\\Brenthollow\\webview")) << folder;
  EXPECT_FALSE(folder.starts_with(stage.base)) << folder;
  EXPECT_TRUE(stage.logged("user-data folder exists"));
}

}  // namespace
}  // namespace bh::test
