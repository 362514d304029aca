#include "host/viewstart.h"

#include <gtest/gtest.h>

namespace bh {
namespace {

using Step = ViewStart::Step;
constexpr int32_t kFail = int32_t(0x80004005);

TEST(ViewStart, ComesUpThroughBothCompletions) {
  ViewStart v;
  EXPECT_EQ(v.environmentCompleted(0, true), Step::createController);
  EXPECT_FALSE(v.ready());
  EXPECT_EQ(v.controllerCompleted(0, true), Step::setUp);
  EXPECT_TRUE(v.ready());
  // The time limit after that does nothing.
  EXPECT_EQ(v.timeLimit(), Step::none);
  EXPECT_FALSE(v.failed());
}

TEST(ViewStart, EachFailureRunsTheActionOnce) {
  struct Case { int32_t envResult; bool env; int32_t ctlResult; bool ctl; } cases[] = {
      {kFail, true, 0, true}, {0, false, 0, true}, {0, true, kFail, true}, {0, true, 0, false},
  };
  for (auto c : cases) {
    ViewStart v;
    Step a = v.environmentCompleted(c.envResult, c.env);
    Step b = a == Step::createController ? v.controllerCompleted(c.ctlResult, c.ctl) : Step::none;
    EXPECT_TRUE(a == Step::fail || b == Step::fail);
    EXPECT_TRUE(v.failed());
    EXPECT_EQ(v.timeLimit(), Step::none);
    EXPECT_EQ(v.controllerCompleted(0, true), Step::none);
    EXPECT_FALSE(v.ready());
  }
}

TEST(ViewStart, TimeLimitWinsOverALateRuntime) {
  ViewStart v;
  EXPECT_EQ(v.environmentCompleted(0, true), Step::createController);
  EXPECT_EQ(v.timeLimit(), Step::fail);
  EXPECT_EQ(v.timeLimit(), Step::none);
  EXPECT_EQ(v.controllerCompleted(0, true), Step::none);
  EXPECT_TRUE(v.failed());
  EXPECT_FALSE(v.ready());
}

}  // namespace
}  // namespace bh
