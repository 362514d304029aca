/*
 * Drives a ViewStart by hand through its two completions, environment first and controller second,
 * and checks the Step each call returns together with ready() and failed(). A good environment
 * asks for the controller, and a good controller asks for set-up and makes the start ready. A bad
 * result either ends the start or asks for a retry, which goes back to the environment, so both
 * completions run again. The time limit ends a start that is still pending, and the calls tested
 * after an end answer none.
 */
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
  // Each row spoils one input: a failing code beside a true flag, or a zero result beside a false
  // one. Either alone must fail the start.
  struct Case { int32_t envResult; bool env; int32_t ctlResult; bool ctl; } cases[] = {
      {kFail, true, 0, true}, {0, false, 0, true}, {0, true, kFail, true}, {0, true, 0, false},
  };
  for (auto c : cases) {
    ViewStart v;
    Step a = v.environmentCompleted(c.envResult, c.env);
    // In the first two rows the environment already fails, so the controller is not reported and b
    // stays none.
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

// The two passing results are tried again, from the environment, with growing waits of about 3 s
// in all; the retry after the last one fails. Any other result fails at once.
TEST(ViewStart, TransientResultsAreTriedAgainAFewTimes) {
  for (int32_t transient : {kCreateInvalidState, kCreateBusy}) {
    for (bool atController : {false, true}) {
      ViewStart v;
      unsigned waited = 0;
      // One whole attempt. To fail at the controller it must first pass the environment again,
      // because a retry restarts there.
      auto attempt = [&] {
        if (!atController) return v.environmentCompleted(transient, false);
        EXPECT_EQ(v.environmentCompleted(0, true), Step::createController);
        return v.controllerCompleted(transient, false);
      };
      for (int i = 1; i <= ViewStart::kRetries; ++i) {
        ASSERT_EQ(attempt(), Step::retry) << i;
        // The waits grow by 500 ms: 500 + 1000 + 1500 gives the 3000 checked below, which fits
        // three retries.
        EXPECT_EQ(v.retryDelayMs(), 500u * i);
        waited += v.retryDelayMs();
        EXPECT_FALSE(v.failed());
      }
      EXPECT_EQ(waited, 3000u);
      EXPECT_EQ(attempt(), Step::fail) << "the failure stays after the last retry";
      EXPECT_TRUE(v.failed());
    }
  }
  ViewStart recovers;
  EXPECT_EQ(recovers.environmentCompleted(kCreateBusy, false), Step::retry);
  EXPECT_EQ(recovers.environmentCompleted(0, true), Step::createController);
  EXPECT_EQ(recovers.controllerCompleted(kCreateInvalidState, false), Step::retry);
  EXPECT_EQ(recovers.environmentCompleted(0, true), Step::createController);
  EXPECT_EQ(recovers.controllerCompleted(0, true), Step::setUp);
  EXPECT_TRUE(recovers.ready());

  ViewStart late;  // the time limit ends the retries too
  EXPECT_EQ(late.environmentCompleted(kCreateBusy, false), Step::retry);
  EXPECT_EQ(late.timeLimit(), Step::fail);
  EXPECT_EQ(late.environmentCompleted(kCreateBusy, false), Step::none);

  EXPECT_FALSE(transientCreateResult(kFail));
  EXPECT_FALSE(transientCreateResult(int32_t(0x80070005))) << "access denied does not pass by itself";
}

}  // namespace
}  // namespace bh
