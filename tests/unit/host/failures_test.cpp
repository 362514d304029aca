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
      {kRenderProcessUnresponsive, FailAct::reload}, {3, FailAct::ignore},  // a frame's renderer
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

}  // namespace
}  // namespace bh
