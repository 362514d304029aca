// Whole start-ups under Wine: the real facts (own path and file, installed copy, runtime search,
// command line split by the system) with the actions recorded by tools/startup_trace.exe.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support.h"
#include "base/cmdline.h"

namespace bh::test {
namespace {

const std::string kLink = "zindrel://open/?u=https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice";

std::string slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

class StartPaths : public ::testing::Test {
 protected:
  ScratchDir dir{"start"};
  std::string local = dir / "local";
  std::string installed = joinPath(joinPath(local, "Brenthollow"), "Brenthollow.exe");
  std::string downloads = dir / "Downloads";
  int runs = 0;

  void SetUp() override {
    createFolder(joinPath(local, "Brenthollow")).value();
    createFolder(downloads).value();
    createFolder(dir / "pf").value();
  }

  std::string launcher() { return "file:///" + slashes(joinPath(local, "Brenthollow\\app\\index.html")); }

  void addRuntime() {
    std::string d = joinPath(local, "Microsoft\\EdgeWebView\\Application\\120.0.2210.91\\EBWebView\\x64");
    createFolder(d).value();
    writeFile(joinPath(d, "EmbeddedBrowserWebView.dll"), "not a real runtime").value();
  }

  // Places the trace program at path (with extra bytes appended) and runs it.
  std::vector<std::string> start(const std::string& path, const std::string& args, std::vector<std::string> env = {},
                                 const std::string& appended = "") {
    auto bytes = readFile(toolPath("startup_trace.exe")).value();
    writeFile(path, bytes + appended).value();
    std::string trace = dir / ("trace" + std::to_string(++runs) + ".txt");
    env.push_back("BH_TRACE=" + trace);
    env.push_back("LOCALAPPDATA=" + local);
    env.push_back("ProgramFiles=" + (dir / "pf"));
    env.push_back("ProgramFiles(x86)=" + (dir / "pf"));
    auto r = run(path, lineFor(path, args), env);
    EXPECT_TRUE(r.finished) << r.error;
    EXPECT_EQ(r.exitCode, 0u);
    return readLines(trace);
  }

  static std::string trailer(const std::string& json) {
    uint32_t n = uint32_t(json.size());
    std::string t = json;
    for (int i = 0; i < 4; ++i) t += char((n >> (8 * i)) & 0xFF);
    return t + "ZRKCFG01";
  }
};

TEST_F(StartPaths, InstalledCopyOpensTheMainWindow) {
  std::string target = "https://a.b/g/3/voice";
  std::string opened = launcher() + "#open=https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice";
  std::vector<std::string> main = {"writeWeb", "singleInstance " + target,
                                   "runWindow Brenthollow " + opened + " 1280x820 fixed=0 hidden=0", "overlayHide",
                                   "duckStop"};
  EXPECT_EQ(start(installed, kLink), main);
  EXPECT_EQ(start(installed, "--open https://a.b/g/3/voice"), main);
  // An upper-case scheme, a quoted link and the installed copy's own trailer change nothing.
  EXPECT_EQ(start(installed, "\"ZINDREL://open/?u=https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice\"", {}, trailer(R"({"u":"https://x.y/g/1/voice"})")),
            main);
}

TEST_F(StartPaths, InstalledCopyRecognisedWhateverTheSpelling) {
  std::string other = joinPath(local, "BRENTHOLLOW\\.\\sub\\..\\brenthollow.EXE");
  createFolder(joinPath(local, "Brenthollow\\sub")).value();
  EXPECT_EQ(start(other, "")[0], "writeWeb");
}

TEST_F(StartPaths, SwitchesOfTheInstalledCopy) {
  EXPECT_EQ(start(installed, "--min"),
            (std::vector<std::string>{"writeWeb", "singleInstance ", "runWindow Brenthollow " + launcher() + " 1280x820 fixed=0 hidden=1",
                                      "overlayHide", "duckStop"}));
  // "--min" counts only as the first argument.
  EXPECT_EQ(start(installed, kLink + " --min")[2], "runWindow Brenthollow " + launcher() +
                                                       "#open=https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice 1280x820 fixed=0 hidden=0");
  EXPECT_EQ(start(installed, "--uninstall"), std::vector<std::string>{"uninstall"});
  EXPECT_EQ(start(installed, "x y \" /UNINSTALL \""), std::vector<std::string>{"uninstall"});
  EXPECT_EQ(start(installed, "--Open https://a.b/g/3/voice")[1], "singleInstance ");
  EXPECT_EQ(start(installed, "--open")[1], "singleInstance ");
}

TEST_F(StartPaths, RunningInstanceOrFailedWindow) {
  EXPECT_EQ(start(installed, kLink, {"BH_TRACE_INSTANCE=taken"}),
            (std::vector<std::string>{"writeWeb", "singleInstance https://a.b/g/3/voice"}));
  auto lines = start(installed, kLink, {"BH_TRACE_WINDOW=fail"});
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], "launch https://a.b/g/3/voice welcome=0");
  EXPECT_EQ(lines[5], "duckStop");
}

TEST_F(StartPaths, DownloadedCopyWithoutRuntimeInstallsSilently) {
  std::string copy = joinPath(downloads, "Brenthollow [Play.Example.org-12].exe");
  EXPECT_EQ(start(copy, ""), (std::vector<std::string>{"install desktop=1 autostart=0",
                                                       "launch https://play.example.org/g/12/voice welcome=1"}));
  // A failed install shows the failure text followed directly by the error, and starts nothing.
  EXPECT_EQ(start(copy, "", {"BH_TRACE_INSTALL=fail", "LANG=en_US.UTF-8"}),
            (std::vector<std::string>{
                "install desktop=1 autostart=0",
                "box 16 The app could not be installed in your apps folder:\\n\\nwrite C:\\x\\y: Access is denied."}));
}

TEST_F(StartPaths, DownloadedCopyWithRuntime) {
  addRuntime();
  std::string copy = joinPath(downloads, "Brenthollow [a.b-12].exe");
  EXPECT_EQ(start(copy, ""), std::vector<std::string>{"setupFlow https://a.b/g/12/voice"});
  // An installed copy exists: update it silently and hand over.
  writeFile(installed, "old").value();
  EXPECT_EQ(start(copy, ""), (std::vector<std::string>{"install desktop=0 autostart=0", "startInstalled https://a.b/g/12/voice"}));
  // The installed copy does not start (here it is no program at all; in the field a scanner may
  // still hold the new file): the failure box names it and gives the system's reason.
  auto lines = start(copy, "", {"BH_TRACE_START=real", "LANG=en_US.UTF-8"});
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], "startInstalled https://a.b/g/12/voice");
  const std::string box = "box 16 The app could not be installed in your apps folder:\\n\\nstart " + installed + ": ";
  EXPECT_TRUE(lines[2].starts_with(box)) << lines[2];
  EXPECT_GT(lines[2].size(), box.size() + 5) << "the system's reason follows";
}

// The hand-over to the installed copy: whatever quotes, blanks and backslashes the target holds,
// the installed copy receives exactly "--open" and the target, and no switch of its own.
TEST_F(StartPaths, TheInstalledCopyGetsExactlyTheTarget) {
  addRuntime();
  writeFile(installed, readFile(toolPath("install_recorder.exe")).value()).value();
  std::string copy = joinPath(downloads, "Brenthollow.exe");
  std::string record = dir / "record";
  createFolder(record).value();
  for (std::string address : {std::string("https://a.b/g/12/voice?x=\" --uninstall \""),
                              std::string("https://a.b/g/12/voice?x=a\\\\\" --uninstall b\\"),
                              std::string("https://a.b/g/12/voice?x=\\\"\\\\\"\\ \"--min")}) {
    SCOPED_TRACE(address);
    DeleteFileW(wide(joinPath(record, "calls.jsonl")).c_str());
    auto lines = start(copy, "--open " + quoteArg(address), {"BH_TRACE_START=real", "BH_RECORD_DIR=" + record});
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_TRUE(lines[1].starts_with("startInstalled https://a.b/g/12/voice?x=")) << lines[1];
    std::string target = lines[1].substr(std::string("startInstalled ").size());
    ASSERT_NE(target.find('"'), std::string::npos) << "the target keeps its quotes, or this proves nothing";
    ASSERT_TRUE(waitFor([&] {
      auto text = readFile(joinPath(record, "calls.jsonl"));
      return text && text->ends_with("\n");
    }))
        << "the installed copy never ran";
    auto calls = readLines(joinPath(record, "calls.jsonl"));
    ASSERT_EQ(calls.size(), 1u);
    auto call = nlohmann::json::parse(calls[0]);
    EXPECT_EQ(call["args"], (nlohmann::json{"--open", target})) << call["cmdline"];
  }
}

TEST_F(StartPaths, WhereADownloadedCopyFindsItsServer) {
  addRuntime();
  std::string named = joinPath(downloads, "Brenthollow [a.b-12].exe");
  std::string plain = joinPath(downloads, "Brenthollow.exe");
  std::string t = trailer(R"({"U":"https://t.r/g/7/voice"})");
  EXPECT_EQ(start(plain, "", {}, t), std::vector<std::string>{"setupFlow https://t.r/g/7/voice"});
  EXPECT_EQ(start(named, "", {}, t), std::vector<std::string>{"setupFlow https://a.b/g/12/voice"});
  EXPECT_EQ(start(named, kLink, {}, t), std::vector<std::string>{"setupFlow https://a.b/g/3/voice"});
  EXPECT_EQ(start(joinPath(downloads, "Brenthollow [ab-12].exe"), ""), std::vector<std::string>{"setupFlow "});
  // A trailer that claims more bytes than the file has names nothing.
  std::string lying = std::string("{}") + "\xff\xff\x00\x00" + "ZRKCFG01";
  EXPECT_EQ(start(plain, "", {}, lying), std::vector<std::string>{"setupFlow "});
}

TEST_F(StartPaths, TheProgramItselfStartsAndWritesItsPages) {
  // The installed program without a runtime: it rewrites its pages, falls back to the browser
  // (a box, if no browser is found here, is answered) and ends cleanly.
  writeFile(installed, readFile(programPath()).value()).value();
  BoxAnswerer answer;
  auto r = run(installed, quote(installed), {"LOCALAPPDATA=" + local, "ProgramFiles=" + (dir / "pf"),
                                             "ProgramFiles(x86)=" + (dir / "pf")});
  ASSERT_TRUE(r.finished) << r.error;
  EXPECT_EQ(r.exitCode, 0u);
  for (const char* name : {"icon.png", "icon48.png", "index.html", "logo.svg", "mark.svg", "setup.html"})
    EXPECT_TRUE(fileExists(joinPath(local, std::string("Brenthollow\\app\\") + name))) << name;
}

}  // namespace
}  // namespace bh::test
