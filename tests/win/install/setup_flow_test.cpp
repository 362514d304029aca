// The whole program under Wine as a downloaded copy with the runtime stand-in: the setup window
// on the setup page, a real installation driven by the page's messages with its progress, a
// failed one and a retry, Open starting the installed copy, closing without Open, and the silent
// installation with the browser when the runtime fails.
#include <algorithm>

#include "../host/fixture.h"
#include "base/text.h"
#include "fixture.h"

namespace bh::test {
namespace {

const std::string kTarget = "https://a.b/g/12/voice";
const std::string kEncoded = "https%3A%2F%2Fa.b%2Fg%2F12%2Fvoice";

// The stand-in's log writes a backslash as two.
std::string logged(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

class SetupWindow : public InstallTest {
 protected:
  std::string temp = dir / "Temp";
  EnvVar tmpVar{"TMP", temp};
  EnvVar tempVar{"TEMP", temp};
  std::string setupFolder = joinPath(temp, "BrenthollowSetup");
  std::string page = fileURLOfPath(joinPath(setupFolder, "setup.html"));
  std::string address = page + "#srv=" + kEncoded;
  std::string runtime = joinPath(local, std::string("Microsoft\\EdgeWebView\\Application\\") + kRuntimeVersion +
                                            "\\EBWebView\\x64");
  std::string downloaded = joinPath(dir / "Downloads", "Brenthollow [a.b-12].exe");
  std::string launcher = fileURLOfPath(joinPath(folder, "app\\index.html"));
  Proc setup;

  void SetUp() override {
    InstallTest::SetUp();
    for (const std::string& f : {temp, runtime, dir / "Downloads"}) createFolder(f).value();
    ASSERT_TRUE(CopyFileW(wide(toolPath("EmbeddedBrowserWebView.dll")).c_str(),
                          wide(joinPath(runtime, "EmbeddedBrowserWebView.dll")).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(wide(programPath()).c_str(), wide(downloaded).c_str(), FALSE));
  }
  void TearDown() override {
    endInstalledCopy();
    InstallTest::TearDown();
  }

  // Starts the downloaded copy and waits until the setup page is loaded in its window.
  void startSetup() {
    setup = Proc(downloaded, "", {});
    ASSERT_TRUE(setup);
    ASSERT_TRUE(waitFor([&] { return has("commit " + address); }, 20000)) << callsText();
  }
  void fromPage(const std::string& text) { EXPECT_EQ(standInAt(runtime, "message " + address + " " + text), 1); }

  std::vector<std::string> standInCalls() {
    std::vector<std::string> out;
    for (auto& l : readLog(joinPath(runtime, "log.txt"))) out.push_back(l.text);
    return out;
  }
  bool has(const std::string& call) {
    auto c = standInCalls();
    return std::find(c.begin(), c.end(), call) != c.end();
  }
  std::string callsText() {
    std::string s;
    for (auto& c : standInCalls()) s += "  " + c + "\n";
    return s;
  }
  // The setup texts the program posted to the page, in order.
  std::vector<std::string> progress() {
    std::vector<std::string> out;
    const std::string post = "PostWebMessageAsString ";
    for (auto& c : standInCalls()) {
      if (!c.starts_with(post)) continue;
      std::string text = c.substr(post.size());
      if (text.starts_with("p:") || text.starts_with("err:") || text == "done") out.push_back(text);
    }
    return out;
  }
  bool outcomes(std::size_t n) {
    std::size_t seen = 0;
    for (auto& t : progress()) seen += t == "done" || t.starts_with("err:");
    return seen >= n;
  }

  // An installed copy that the flow started is ended the way a user ends it.
  void endInstalledCopy() {
    HWND w = hostWindow();
    if (!w) return;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    standInAt(runtime, "message " + launcher + " quit");
    if (!waitFor([] { return hostWindow() == nullptr; }, 10000)) {
      unique_handle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
      if (p) TerminateProcess(p.get(), 1);
    }
  }
};

const std::vector<std::string> kDone = {"p:20:files", "p:40:shortcuts", "p:80:links", "p:100:finish", "done"};

TEST_F(SetupWindow, InstallsFromThePageWithProgressAndOpensTheInstalledCopy) {
  startSetup();
  HWND w = hostWindow();
  ASSERT_TRUE(w);
  wchar_t title[64] = {};
  GetWindowTextW(w, title, 64);
  EXPECT_EQ(narrow(title), "Brenthollow Setup");
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 620);
  EXPECT_EQ(r.bottom - r.top, 460);
  EXPECT_TRUE(has("Navigate " + logged(address))) << callsText();
  expectWebFilesIn(setupFolder);
  EXPECT_FALSE(fileExists(exe)) << "nothing is installed before the page asks";

  fromPage(R"(install:{"Desk":true,"Auto":true})");
  ASSERT_TRUE(waitFor([&] { return outcomes(1); }, 60000)) << callsText();
  EXPECT_EQ(progress(), kDone);
  EXPECT_TRUE(readAll(exe) == readAll(downloaded)) << "the installed executable is not a byte copy";
  expectWebFilesIn(joinPath(folder, "app"));
  expectRegistered(exe, folder);
  EXPECT_EQ(regQuery(kRunKey, "Brenthollow"), (RegValue{"REG_SZ", quote(exe) + " --min"}));
  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0]["script"], shortcutScript(exe, folder, true));
  EXPECT_TRUE(setup.running()) << "the window stays until the user opens or closes it";

  // Open: the window closes and the installed copy comes up on the target.
  fromPage("launch");
  EXPECT_EQ(setup.wait(15000), 0);
  ASSERT_TRUE(waitFor([&] { return has("commit " + launcher + "#open=" + kEncoded); }, 20000)) << callsText();
  HWND main = hostWindow();
  ASSERT_TRUE(main);
  wchar_t path[MAX_PATH] = {};
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  unique_handle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  DWORD size = MAX_PATH;
  ASSERT_TRUE(p && QueryFullProcessImageNameW(p.get(), 0, path, &size));
  EXPECT_TRUE(equalFold(narrow(path), exe)) << narrow(path);
}

TEST_F(SetupWindow, AFailedInstallationReportsItsErrorAndALaterOneSucceeds) {
  writeFile(folder, "in the way").value();  // the installation folder cannot be created
  startSetup();
  fromPage(R"(install:{"Desk":false,"Auto":false})");
  ASSERT_TRUE(waitFor([&] { return outcomes(1); }, 60000)) << callsText();
  auto texts = progress();
  ASSERT_EQ(texts.size(), 3u) << callsText();
  EXPECT_EQ(texts[0], "p:20:files");
  EXPECT_EQ(texts[1], "p:40:shortcuts");
  // The same operation in this process fails with the same words.
  auto why = createFolder(folder);
  ASSERT_FALSE(why);
  EXPECT_EQ(texts[2], logged("err:" + why.error().text()));
  EXPECT_FALSE(regKeyExists(kEntryKey));

  DeleteFileW(wide(folder).c_str());
  fromPage(R"(install:{"Desk":false,"Auto":false})");
  ASSERT_TRUE(waitFor([&] { return outcomes(2); }, 60000)) << callsText();
  texts = progress();
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 3, texts.end()), kDone);
  expectRegistered(exe, folder);
  EXPECT_FALSE(regQuery(kRunKey, "Brenthollow")) << "no autostart unless chosen";
  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0]["script"], shortcutScript(exe, folder, false));
}

TEST_F(SetupWindow, ClosingWithoutOpenStartsNothing) {
  startSetup();
  fromPage("install:{}");
  ASSERT_TRUE(waitFor([&] { return outcomes(1); }, 60000)) << callsText();
  fromPage("close");
  EXPECT_EQ(setup.wait(15000), 0);
  // A copy the setup started would exist by the time the setup has ended.
  EXPECT_EQ(runningFrom(exe), std::vector<std::string>{}) << "a copy was started";
  EXPECT_FALSE(hostWindow());
  auto calls = standInCalls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.starts_with("CreateWebViewEnvironmentWithOptionsInternal"); }),
            1)
      << callsText();
  EXPECT_TRUE(fileExists(exe)) << "installed all the same";
}

TEST_F(SetupWindow, ClosingDuringAnInstallationLetsItFinish) {
  startSetup();
  fromPage(R"(install:{"Desk":true})");
  ASSERT_TRUE(waitFor([&] { return !progress().empty(); })) << callsText();
  PostMessageW(hostWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(waitFor([] { return hostWindow() == nullptr; }));
  EXPECT_FALSE(fileExists(joinPath(folder, "app\\index.html"))) << "closed only after the installation";
  EXPECT_EQ(setup.wait(60000), 0);
  // Everything of an installation is there once the process has ended.
  EXPECT_TRUE(readAll(exe) == readAll(downloaded));
  expectWebFilesIn(joinPath(folder, "app"));
  expectRegistered(exe, folder);
  EXPECT_EQ(callsOf("powershell.exe").size(), 1u);
}

TEST_F(SetupWindow, ARuntimeThatFailsInstallsSilentlyAndOpensTheBrowser) {
  placeRecorder(joinPath(pf86, "Microsoft\\Edge\\Application\\msedge.exe"));
  writeFile(joinPath(runtime, "script.txt"), "entry fail\n").value();
  setup = Proc(downloaded, "", {});
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup.wait(60000), 0);
  EXPECT_TRUE(progress().empty());
  expectRegistered(exe, folder);
  EXPECT_FALSE(regQuery(kRunKey, "Brenthollow"));
  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0]["script"], shortcutScript(exe, folder, true)) << "desktop shortcut on a silent install";
  ASSERT_TRUE(waitFor([&] { return !callsOf("msedge.exe").empty(); }));
  EXPECT_EQ(callsOf("msedge.exe")[0]["args"][0], "--app=" + launcher + "#open=" + kEncoded + "&welcome=1");
}

}  // namespace
}  // namespace bh::test
