// The browser fallback under Wine: which browser is found, what it is started with, and the
// message and download page when there is none.
#include "fixture.h"
#include "base/messages.h"

namespace bh::test {
namespace {

// Relative to an install root, so a test chooses where the browser is found by joining this to pf,
// pf86 or local.
const std::string kEdge = "Microsoft\\Edge\\Application\\msedge.exe";
const std::string kChrome = "Google\\Chrome\\Application\\chrome.exe";

using Browser = InstallTest;

// Recorders placed earlier stay, so each expectation shows the newcomer outranking them: Edge in
// local beats Chrome in pf86, then Edge in pf beats both.
TEST_F(Browser, EdgeAnywhereBeforeChromeAnywhere) {
  EXPECT_EQ(browser(), "");
  placeRecorder(joinPath(pf86, kChrome));
  EXPECT_EQ(browser(), joinPath(pf86, kChrome));
  // Edge installed for the user only still wins over Chrome for the machine.
  placeRecorder(joinPath(local, kEdge));
  EXPECT_EQ(browser(), joinPath(local, kEdge));
  placeRecorder(joinPath(pf, kEdge));
  EXPECT_EQ(browser(), joinPath(pf, kEdge));
  // A folder named like the program is no browser.
  createFolder(joinPath(pf86, kEdge)).value();
  EXPECT_EQ(browser(), joinPath(pf, kEdge));
}

// Joined to a missing or empty root, kEdge could end up relative and match the recorder under the
// current folder. Edge outranks Chrome, so such a slip would displace the expected Chrome in pf.
TEST_F(Browser, UnsetRootsAreSkippedNotReadAsRelative) {
  std::string here = dir / "cwd";
  placeRecorder(joinPath(here, kEdge));
  placeRecorder(joinPath(pf, kChrome));
  pf86Var.set(std::nullopt);
  localVar.set("");
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  SetCurrentDirectoryW(wide(here).c_str());
  std::string found = browser();
  SetCurrentDirectoryW(before);
  EXPECT_EQ(found, joinPath(pf, kChrome));
}

TEST_F(Browser, LaunchStartsEdgeInAppModeOnTheLauncherPage) {
  placeRecorder(joinPath(local, kEdge));
  placeRecorder(joinPath(pf86, kChrome));
  std::string page = "file:///" + folder.substr(0, 2) + "/";
  for (char c : folder.substr(3)) page += c == '\\' ? '/' : c;
  page += "/app/index.html";

  struct Case {
    std::string target;
    bool welcome;
    std::string fragment;
  };
  // A space in the target becomes +, an empty target drops the open part, and with no welcome
  // either there is not even a #.
  const Case cases[] = {
      {"https://a.b/g/3/voice", true, "#open=https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice&welcome=1"},
      {"https://a.b/g/3/voice?n=a b", false, "#open=https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice%3Fn%3Da+b"},
      {"", true, "#welcome=1"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // Without this, the wait below would succeed at once on the previous case's record, and
    // calls()[0] would be that old run.
    DeleteFileW(wide(joinPath(records, "calls.jsonl")).c_str());
    launch(c.target, c.welcome);
    ASSERT_TRUE(waitFor([&] { return !calls().empty(); })) << "no browser started";
    auto call = calls()[0];
    EXPECT_EQ(call["exe"], joinPath(local, kEdge));
    EXPECT_EQ(call["args"], (std::vector<std::string>{
                                "--app=" + page + c.fragment, "--user-data-dir=" + joinPath(folder, "profile"),
                                "--no-first-run", "--no-default-browser-check", "--hide-crash-restore-bubble",
                                "--window-size=1280,820", "--autoplay-policy=no-user-gesture-required",
                                "--disable-features=Translate,msUndersideButton,msEdgeSidebarV2"}));
  }
}

TEST_F(Browser, WithoutBrowserTheUserIsToldAndSentToTheDownloadPage) {
  std::vector<SeenBox> boxes;
  {
    // Set up before launch, so that it is already there when the message box appears.
    BoxAnswerer probe;
    launch("https://a.b/g/3/voice", true);
    boxes = probe.boxes();
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, tr("nobrowser"));
  // The fixture takes Wine's own rundll32.exe away, so the recorder on PATH runs and no page is
  // opened.
  ASSERT_TRUE(waitFor([&] { return !callsOf("rundll32.exe").empty(); }));
  EXPECT_EQ(callsOf("rundll32.exe")[0]["args"], (std::vector<std::string>{"url.dll,FileProtocolHandler", BH_DOWNLOAD_URL}));
}

}  // namespace
}  // namespace bh::test
