#include "host/failures.h"

#include <gtest/gtest.h>

namespace bh {
namespace {

using std::chrono::seconds;

TEST(ProcessFailures, EachKindItsRemedy) {
  const auto t = ProcessFailures::clock::time_point{} + seconds(1000);
  struct Case {
    int kind;
    FailAct act;
  } cases[] = {
      {kBrowserProcessExited, FailAct::recreate}, {kRenderProcessExited, FailAct::reload},
      {kRenderProcessUnresponsive, FailAct::ignore},  // the start of a hang is waited out
      {3, FailAct::ignore},                           // a frame's renderer
      {6, FailAct::ignore},                                                // the GPU process
      {-1, FailAct::ignore},
  };
  for (const auto& c : cases) {
    ProcessFailures f;
    EXPECT_EQ(f.failed(c.kind, t), c.act) << c.kind;
  }
}

TEST(ProcessFailures, ThreeWithinAMinuteEndInTheFallback) {
  const auto t = ProcessFailures::clock::time_point{} + seconds(1000);
  ProcessFailures f;
  EXPECT_EQ(f.failed(kRenderProcessExited, t), FailAct::reload);
  EXPECT_EQ(f.failed(6, t + seconds(1)), FailAct::ignore) << "ignored kinds do not count";
  EXPECT_EQ(f.failed(kBrowserProcessExited, t + seconds(30)), FailAct::recreate);
  EXPECT_EQ(f.failed(kRenderProcessExited, t + seconds(59)), FailAct::fallback);

  ProcessFailures spread;  // one a minute is a runtime that recovers each time
  for (int i = 0; i < 5; ++i) EXPECT_EQ(spread.failed(kRenderProcessExited, t + seconds(60 * i)), FailAct::reload) << i;
}

// The runtime repeats its unresponsive report every few seconds while one hang lasts. Each row is
// one report at a second after the start, with what the host does about it.
TEST(ProcessFailures, AHangIsOneEpisodeReloadedOnceAfterThirtySeconds) {
  const auto t = ProcessFailures::clock::time_point{} + seconds(1000);
  struct Report {
    int at;
    FailAct act;
    const char* why;
  };
  const Report reports[] = {
      {0, FailAct::ignore, "a busy system: wait"},
      {5, FailAct::ignore, ""},
      {10, FailAct::ignore, ""},
      {20, FailAct::ignore, ""},
      {25, FailAct::ignore, ""},
      {29, FailAct::ignore, "still within the first 30 s"},
      {30, FailAct::reload, "the episode outlasted its grace: reload once"},
      {35, FailAct::ignore, "the same episode: no second reload"},
      {40, FailAct::ignore, ""},
      {50, FailAct::ignore, ""},
      {60, FailAct::ignore, ""},
      {70, FailAct::ignore, "never the fallback, however long"},
      {200, FailAct::ignore, "after a quiet spell, a new episode: wait again"},
      {210, FailAct::ignore, ""},
      {220, FailAct::ignore, ""},
      {229, FailAct::ignore, ""},
      {230, FailAct::reload, "the new episode gets its own reload"},
  };
  ProcessFailures f;
  for (const Report& r : reports) EXPECT_EQ(f.failed(kRenderProcessUnresponsive, t + seconds(r.at)), r.act) << r.at << " " << r.why;
}

TEST(ProcessFailures, HangsNeitherCountTowardTheFallbackNorSurviveAnExit) {
  const auto t = ProcessFailures::clock::time_point{} + seconds(1000);
  ProcessFailures f;
  for (int s = 0; s <= 30; s += 5) f.failed(kRenderProcessUnresponsive, t + seconds(s));  // one reload at 30
  EXPECT_EQ(f.failed(kRenderProcessExited, t + seconds(31)), FailAct::reload);
  EXPECT_EQ(f.failed(kBrowserProcessExited, t + seconds(32)), FailAct::recreate) << "the reload of a hang is no exit";
  // The exit ended the hang: the next report starts a new episode, waited out again.
  EXPECT_EQ(f.failed(kRenderProcessUnresponsive, t + seconds(33)), FailAct::ignore);
  for (int s = 40; s < 63; s += 5) EXPECT_EQ(f.failed(kRenderProcessUnresponsive, t + seconds(s)), FailAct::ignore) << s;
  EXPECT_EQ(f.failed(kRenderProcessUnresponsive, t + seconds(63)), FailAct::reload);
}

// Log-off kills the browser once the session may end; only a called-off end brings the remedy back.
TEST(ProcessFailures, ABrowserExitWhileTheSessionEndsIsLeftAlone) {
  const auto t = ProcessFailures::clock::time_point{} + seconds(1000);
  ProcessFailures f;
  EXPECT_FALSE(f.sessionEnding(true));
  EXPECT_EQ(f.failed(kBrowserProcessExited, t), FailAct::ignore);
  EXPECT_EQ(f.failed(kBrowserProcessExited, t + seconds(1)), FailAct::ignore);
  EXPECT_EQ(f.failed(kRenderProcessExited, t + seconds(2)), FailAct::reload) << "only the browser's exit is the session's";
  EXPECT_TRUE(f.sessionEnding(false)) << "called off after an exit: the closed view is made again";
  EXPECT_EQ(f.failed(kBrowserProcessExited, t + seconds(3)), FailAct::recreate) << "ignored exits did not count";
  EXPECT_FALSE(f.sessionEnding(true));
  EXPECT_FALSE(f.sessionEnding(false)) << "called off with no exit meanwhile: nothing to make again";
}

}  // namespace
}  // namespace bh
