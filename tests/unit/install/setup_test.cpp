// The setup window's owner: the install message, the install task's texts and pauses, and the
// outcome start-up acts on, against a recording fake.
#include "install/setup.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace bh {
namespace {

using std::chrono::milliseconds;
using Strings = std::vector<std::string>;

// In the page's sends: wait for "done" or "err:" before the next one.
const std::string kSettle = "(settle)";
const Error kDenied{"create folder", R"(C:\Users\Ann\AppData\Local\Brenthollow)", "Access is denied."};

// Records every call. install answers from a script (fresh by default) and can be held at a gate
// until the test opens it, to look at the session while an installation runs.
class FakeSetup : public SetupEnv {
 public:
  std::string pagePath = R"(C:\Users\Ann\AppData\Local\Temp\BrenthollowSetup\setup.html)";
  bool windowComesUp = true;
  Strings pageSends;  // what the page sends while the window is up
  // Answers are used front first, one for each installation. An empty queue means success with
  // true.
  std::deque<std::expected<bool, Error>> results;
  bool holdInstall = false;

  // Recorded.
  std::optional<WindowSpec> spec;
  int closes = 0;

  std::expected<std::string, Error> writeSetupPage() override {
    log("write");
    if (pagePath.empty()) return std::unexpected(Error{"find the temporary folder", "", "none"});
    return pagePath;
  }
  void showError(const Error& e) override { log("error " + e.text()); }
  // Plays the whole life of the window on the calling thread: it hands over the messages in order,
  // and returning stands for the window being closed. Each settle mark waits for one more outcome
  // than the mark before, so the second is not satisfied by the first installation's end.
  bool runWindow(const WindowSpec& s, std::function<void(const std::string&)> handler) override {
    spec = s;
    if (!windowComesUp) return false;
    int settled = 0;
    for (const auto& m : pageSends) {
      if (m == kSettle) waitForOutcome(++settled);
      else handler(m);
    }
    return true;
  }
  void closeWindow() override { ++closes; }
  void post(const std::string& text) override { log(text); }
  void pause(milliseconds ms) override { log("pause " + std::to_string(ms.count())); }
  // Records the event directly instead of through log, which would lock the same mutex again. It
  // announces its entry before waiting at the gate, and the wait releases the mutex, so the test
  // can read the records meanwhile.
  std::expected<bool, Error> install(bool desktop, bool autostart) override {
    std::unique_lock lock(mu_);
    installs_.push_back({desktop, autostart});
    events_.push_back("install");
    entered_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !holdInstall; });
    if (results.empty()) return true;
    auto r = results.front();
    results.pop_front();
    return r;
  }

  // Waits until the page has been told how an installation ended, as a user would before acting.
  void waitForOutcome(int count = 1) {
    // The count is cumulative and is not reset, so a caller that arrives after the outcome returns
    // at once.
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return outcomes_ >= count; });
  }
  void waitInInstall() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return entered_; });
  }
  void openGate() {
    std::lock_guard lock(mu_);
    // The flag changes under the mutex, so the waiting installation cannot miss the notification
    // between its check and its sleep.
    holdInstall = false;
    cv_.notify_all();
  }
  Strings events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  std::vector<InstallOptions> installs() {
    std::lock_guard lock(mu_);
    return installs_;
  }

 private:
  void log(std::string e) {
    std::lock_guard lock(mu_);
    // The outcome is counted and its event stored under one lock, so whoever is woken by the count
    // also finds the event.
    if (e == "done" || e.starts_with("err:")) ++outcomes_;
    events_.push_back(std::move(e));
    cv_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable cv_;
  bool entered_ = false;
  int outcomes_ = 0;
  Strings events_;
  std::vector<InstallOptions> installs_;
};

// The pauses are recorded, not slept: three of 450 ms and one of 350 ms, 1700 ms in all for a real
// user.
const Strings kSuccess = {"p:20:files", "pause 450", "p:40:shortcuts", "pause 450", "install",
                          "p:80:links", "pause 450", "p:100:finish",   "pause 350", "done"};

TEST(InstallOptions, MembersInAnyCaseOnlyAsBooleans) {
  struct Case {
    const char* json;
    InstallOptions want;
  } cases[] = {
      {R"({"Desk":true,"Auto":true})", {true, true}},
      {R"({"Desk":true,"Auto":false})", {true, false}},
      {R"({"Desk":false,"Auto":true})", {false, true}},
      {R"({"desk":true,"auto":true})", {true, true}},
      {R"({"DESK":true,"aUtO":true,"other":1})", {true, true}},
      {R"({"Desk":"true","Auto":1})", {false, false}},  // not booleans
      {R"({"Desk":null,"Auto":true})", {false, true}},
      {R"({"Desktop":true,"Autostart":true})", {false, false}},
      {R"({})", {false, false}},
      {R"({"Desk":true)", {false, false}},  // not valid JSON
      {"", {false, false}},
      {"true", {false, false}},
      {R"([{"Desk":true}])", {false, false}},
      {R"( {"Desk" : true} )", {true, false}},
  };
  // A member of the wrong type loses only itself, as the null row shows, while text that does not
  // parse as an object loses both, even if a valid member came first.
  for (const auto& c : cases) EXPECT_EQ(installOptions(c.json), c.want) << c.json;
}

TEST(SetupAddress, PagePathAsFileAddressWithTheFormEncodedTarget) {
  const std::string page = R"(C:\Users\Ann\AppData\Local\Temp\BrenthollowSetup\setup.html)";
  const std::string base = "file:///C:/Users/Ann/AppData/Local/Temp/BrenthollowSetup/setup.html";
  EXPECT_EQ(setupAddress(page, ""), base);
  // The target is form-encoded, so its blank becomes + and its & becomes %26, while ~ stays as it
  // is.
  EXPECT_EQ(setupAddress(page, "https://voice.example.com/g/12/voice?x=a b&y=~"),
            base + "#srv=https%3A%2F%2Fvoice.example.com%2Fg%2F12%2Fvoice%3Fx%3Da+b%26y%3D~");
  // A user name with a blank and a non-ASCII letter is escaped as a path.
  EXPECT_EQ(setupAddress(R"(C:\Users\Zoë Ann\Temp\BrenthollowSetup\setup.html)", ""),
            "file:///C:/Users/Zo%C3%AB%20Ann/Temp/BrenthollowSetup/setup.html");
}

TEST(SetupFlow, WindowOnTheSetupPage) {
  FakeSetup env;
  // The first member of the outcome says that start-up has nothing left to do here, the second
  // that the installed copy should be started.
  EXPECT_EQ(runSetup("https://a.b/g/3/voice", env), (SetupOutcome{true, false}));
  ASSERT_TRUE(env.spec);
  EXPECT_EQ(env.spec->title, "Brenthollow Setup");
  EXPECT_EQ(env.spec->address,
            "file:///C:/Users/Ann/AppData/Local/Temp/BrenthollowSetup/setup.html#srv=https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice");
  EXPECT_EQ(env.spec->width, 620);
  EXPECT_EQ(env.spec->height, 460);
  EXPECT_TRUE(env.spec->fixed);
  EXPECT_FALSE(env.spec->startHidden);
  EXPECT_EQ(env.events(), Strings{"write"});
}

TEST(SetupFlow, InstallReportsFourStepsWithFixedPausesThenDone) {
  FakeSetup env;
  // The settle mark keeps the window open until \"done\". Without it the window would close during
  // the task, and the pauses still to come would be skipped.
  env.pageSends = {R"(install:{"Desk":true,"Auto":false})", kSettle};
  EXPECT_EQ(runSetup("", env), (SetupOutcome{true, false})) << "closed without Open: nothing starts";
  Strings want = {"write"};
  want.insert(want.end(), kSuccess.begin(), kSuccess.end());
  EXPECT_EQ(env.events(), want);
  EXPECT_EQ(env.installs(), (std::vector<InstallOptions>{{true, false}}));
}

TEST(SetupFlow, FailureStopsAfterTwoStepsAndALaterInstallSucceeds) {
  FakeSetup env;
  // The first installation fails and the second succeeds. Both run in one session, so a failure
  // must leave it ready to accept another install message.
  env.results = {std::unexpected(kDenied), true};
  env.pageSends = {"install:{}", kSettle, R"(install:{"desk":true,"auto":true})", kSettle};
  runSetup("", env);
  // After the error no further step is posted, and the next installation starts again from the
  // first one.
  Strings want = {"write", "p:20:files", "pause 450", "p:40:shortcuts", "pause 450", "install",
                  "err:create folder C:\\Users\\Ann\\AppData\\Local\\Brenthollow: Access is denied."};
  want.insert(want.end(), kSuccess.begin(), kSuccess.end());
  EXPECT_EQ(env.events(), want);
  EXPECT_EQ(env.installs(), (std::vector<InstallOptions>{{false, false}, {true, true}}));
}

TEST(SetupFlow, LaunchClosesTheWindowAndAsksForTheInstalledCopy) {
  FakeSetup env;
  env.pageSends = {"install:{}", kSettle, "launch"};
  EXPECT_EQ(runSetup("https://a.b/g/3/voice", env), (SetupOutcome{true, true}));
  EXPECT_EQ(env.closes, 1);
}

TEST(SetupFlow, OtherMessagesAreIgnored) {
  FakeSetup env;
  // Messages are matched exactly: case counts, a trailing blank spoils \"launch\", and \"install\"
  // needs its colon.
  env.pageSends = {"Launch", "launch ", "install", "Install:{}", "p:20:files", "close", ""};
  EXPECT_EQ(runSetup("https://a.b/g/3/voice", env), (SetupOutcome{true, false}));
  EXPECT_EQ(env.closes, 0);
  EXPECT_TRUE(env.installs().empty());
  EXPECT_EQ(env.events(), Strings{"write"});
}

// No usable temporary folder: the user is told, no window comes up, nothing installs, and start-up
// is done (no silent installation follows, as it would for a window that failed).
TEST(SetupFlow, NoPageIsReportedAndEndsTheFlow) {
  FakeSetup env;
  env.pagePath.clear();
  // An install message is queued all the same, so a window opened by mistake would show up as an
  // installation.
  env.pageSends = {"install:{}"};
  EXPECT_EQ(runSetup("https://a.b/g/3/voice", env), (SetupOutcome{true, false}));
  EXPECT_FALSE(env.spec) << "a window was shown without its page";
  EXPECT_TRUE(env.installs().empty());
  EXPECT_EQ(env.events(), (Strings{"write", "error find the temporary folder: none"}));
}

TEST(SetupFlow, NoWindowIsReportedWithoutInstallingOrPosting) {
  FakeSetup env;
  // Unlike the missing page, a window that fails gives false as the first member, which leaves the
  // installation to start-up.
  env.windowComesUp = false;
  EXPECT_EQ(runSetup("https://a.b/g/3/voice", env), (SetupOutcome{false, false}));
  EXPECT_TRUE(env.installs().empty()) << "the silent installation is start-up's to run";
  EXPECT_EQ(env.events(), Strings{"write"}) << "nothing is posted to a page that is not there";
}

TEST(SetupSession, SecondInstallWhileOneRunsIsIgnored) {
  FakeSetup env;
  env.holdInstall = true;
  SetupSession session(env);
  // onMessage returns although the installation is held at the gate, so the work runs on another
  // thread.
  session.onMessage(R"(install:{"Desk":true})");
  env.waitInInstall();
  // The first installation is certainly still inside install here. This message must be dropped,
  // not queued: only the first options are recorded, and the events show a single run.
  session.onMessage(R"(install:{"Auto":true})");
  env.openGate();
  env.waitForOutcome();
  session.finish();
  EXPECT_EQ(env.installs(), (std::vector<InstallOptions>{{true, false}}));
  EXPECT_EQ(env.events(), kSuccess);
}

TEST(SetupSession, ClosingWhileInstallingWaitsForTheInstallationAndSkipsThePauses) {
  FakeSetup env;
  env.holdInstall = true;
  SetupSession session(env);
  session.onMessage("install:{}");
  env.waitInInstall();
  // The window closes after the first two pauses were made, so only the two after the installation
  // are skipped. The remaining steps are still posted.
  session.windowClosed();
  // finish runs on a second thread because it blocks until the gate opens, which this thread has
  // to do.
  auto finished = std::async(std::launch::async, [&] {
    session.finish();
    return env.events().back();
  });
  // finish cannot return while the installation is held.
  EXPECT_EQ(finished.wait_for(milliseconds(0)), std::future_status::timeout);
  env.openGate();
  EXPECT_EQ(finished.get(), "done") << "the task had ended when finish returned";
  EXPECT_EQ(env.events(), (Strings{"p:20:files", "pause 450", "p:40:shortcuts", "pause 450", "install",
                                   "p:80:links", "p:100:finish", "done"}));
}

TEST(SetupSession, LaunchDuringAnInstallationIsAnsweredOnlyAfterIt) {
  FakeSetup env;
  env.holdInstall = true;
  // There is deliberately no settle mark between the two, so launch arrives before the
  // installation has ended. runSetup must still wait for that end before it returns.
  env.pageSends = {"install:{}", "launch"};
  auto flow = std::async(std::launch::async, [&] { return runSetup("https://a.b/g/3/voice", env); });
  env.waitInInstall();
  EXPECT_EQ(flow.wait_for(milliseconds(0)), std::future_status::timeout) << "no outcome while the install runs";
  env.openGate();
  EXPECT_EQ(flow.get(), (SetupOutcome{true, true}));
  EXPECT_EQ(env.events().back(), "done");
}

}  // namespace
}  // namespace bh
