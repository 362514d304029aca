// The whole program under Wine: a downloaded copy started without the WebView2 runtime installs
// silently and opens the launcher page in the browser; the installed copy uninstalls itself.
#include <chrono>

#include "fixture.h"
#include "base/messages.h"

namespace bh::test {
namespace {

class Program : public InstallTest {
 protected:
  std::string downloaded = joinPath(dir / "Downloads", "Brenthollow [a.b-12].exe");

  void SetUp() override {
    InstallTest::SetUp();
    createFolder(dir / "Downloads").value();
    ASSERT_TRUE(CopyFileW(wide(programPath()).c_str(), wide(downloaded).c_str(), FALSE));
  }

  // Runs a copy of the program with arguments; the time it took in milliseconds.
  long long start(const std::string& path, const std::string& args = "") {
    auto t0 = std::chrono::steady_clock::now();
    auto r = run(path, lineFor(path, args), {}, 120000);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(r.finished) << r.error;
    // Zero is expected on every path, the failed installation included, so failures have to be
    // told from boxes, files and registry.
    EXPECT_EQ(r.exitCode, 0u);
    return ms;
  }

  std::string launcherPage() {
    std::string page = "file:///" + folder.substr(0, 2) + "/";
    for (char c : folder.substr(3)) page += c == '\\' ? '/' : c;
    return page + "/app/index.html";
  }
};

TEST_F(Program, FirstStartWithoutRuntimeInstallsSilentlyAndLaunches) {
  // Both browsers are present, so the checks below show that Edge is preferred and Chrome left
  // alone.
  placeRecorder(joinPath(pf86, "Microsoft\\Edge\\Application\\msedge.exe"));
  placeRecorder(joinPath(pf, "Google\\Chrome\\Application\\chrome.exe"));
  long long ms = start(downloaded);
  std::printf("[   INFO   ] silent install and launch under Wine: %lld ms\n", ms);

  EXPECT_TRUE(readAll(exe) == readAll(downloaded)) << "the installed executable is not a byte copy";
  expectWebFilesIn(joinPath(folder, "app"));
  expectRegistered(exe, folder);
  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0]["script"], shortcutScript(exe, folder, true)) << "desktop shortcut on a silent install";

  // The browser may record itself only after the program has ended, hence the wait. Chrome is
  // checked after it.
  ASSERT_TRUE(waitFor([&] { return !callsOf("msedge.exe").empty(); }));
  EXPECT_TRUE(callsOf("chrome.exe").empty());
  auto edge = callsOf("msedge.exe")[0];
  EXPECT_EQ(edge["args"][0], "--app=" + launcherPage() + "#open=https%3A%2F%2Fa.b%2Fg%2F12%2Fvoice&welcome=1");
  EXPECT_EQ(edge["args"][1], "--user-data-dir=" + joinPath(folder, "profile"));

  // Started again, the downloaded copy updates the installation: no welcome this time.
  DeleteFileW(wide(joinPath(records, "calls.jsonl")).c_str());
  // With the first run's log deleted, the wait below cannot be met by an old record, and index 0
  // is this run's call.
  start(downloaded);
  ASSERT_TRUE(waitFor([&] { return !callsOf("msedge.exe").empty(); }));
  EXPECT_EQ(callsOf("msedge.exe")[0]["args"][0], "--app=" + launcherPage() + "#open=https%3A%2F%2Fa.b%2Fg%2F12%2Fvoice");
}

TEST_F(Program, WithoutBrowserTheMessageAndDownloadPage) {
  std::vector<SeenBox> boxes;
  {
    // The answerer must live while start() blocks, since an open message box would keep the
    // program from ending. The boxes are copied out before it goes.
    BoxAnswerer probe;
    start(downloaded);
    boxes = probe.boxes();
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, tr("nobrowser"));
  ASSERT_TRUE(waitFor([&] { return !callsOf("rundll32.exe").empty(); }));
  EXPECT_EQ(callsOf("rundll32.exe")[0]["args"], (std::vector<std::string>{"url.dll,FileProtocolHandler", BH_DOWNLOAD_URL}));
  EXPECT_TRUE(fileExists(exe)) << "installed before the fallback";
}

TEST_F(Program, FailedInstallShowsTheErrorAndStartsNothing) {
  placeRecorder(joinPath(pf86, "Microsoft\\Edge\\Application\\msedge.exe"));
  // A plain file at the folder's path makes creating the folder fail.
  writeFile(folder, "in the way").value();
  std::vector<SeenBox> boxes;
  {
    BoxAnswerer probe;
    start(downloaded);
    boxes = probe.boxes();
  }
  ASSERT_EQ(boxes.size(), 1u);
  // Only the prefix is fixed; the reason after it comes from the system, so the test just asks
  // that there is one.
  std::string want = tr("fail") + "create folder " + folder + ": ";
  EXPECT_EQ(boxes[0].text.substr(0, want.size()), want);
  EXPECT_GT(boxes[0].text.size(), want.size()) << "no reason given";
  // Whatever the program started exists by the time it has ended: once none of the stand-ins
  // runs, each one started has recorded itself.
  EXPECT_TRUE(waitFor([&] { return runningFrom(dir.path()).empty(); })) << joined(runningFrom(dir.path()));
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(regKeyExists(kEntryKey));
}

TEST_F(Program, InstalledCopyUninstallsAndItsFolderGoesAfterItEnds) {
  placeRecorder(joinPath(pf86, "Microsoft\\Edge\\Application\\msedge.exe"));
  start(downloaded);
  ASSERT_TRUE(fileExists(exe));
  DeleteFileW(wide(joinPath(records, "calls.jsonl")).c_str());

  std::vector<SeenBox> boxes;
  {
    BoxAnswerer probe(IDYES);
    start(exe, "--uninstall");
    boxes = probe.boxes();
  }
  auto ended = std::chrono::steady_clock::now();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, tr("ask"));
  EXPECT_EQ(boxes[1].text, tr("done"));
  EXPECT_FALSE(regKeyExists(kEntryKey));
  EXPECT_FALSE(regKeyExists(kSchemeKey));
  auto ps = callsOf("powershell.exe");
  ASSERT_EQ(ps.size(), 1u);
  std::string script = ps[0]["script"];
  // The full script names the uninstaller's process id, which the test does not know. Both scripts
  // are cut before that clause, so the 0 passed here does not matter.
  EXPECT_EQ(script.substr(0, script.find(" -and $_.ProcessId -ne ")),
            stopScript(folder, 0).substr(0, script.find(" -and $_.ProcessId -ne ")));
  // This must come straight after the run, before the delayed removal gets to the folder.
  EXPECT_TRUE(fileExists(exe)) << "removed before the program ended";
  ASSERT_TRUE(waitFor([&] { return !fileExists(folder); }, 15000)) << "the installation folder is still there";
  auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ended).count();
  std::printf("[   INFO   ] installation folder removed %lld ms after the uninstaller ended\n", gone);
}

}  // namespace
}  // namespace bh::test
