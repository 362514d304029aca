/*
 * Every answer and the time limit count only while the phase is pending; the first move to ready
 * or failed is final, so later calls return none and set-up or failure is asked for once.
 */
#include "host/viewstart.h"

namespace bh {

bool transientCreateResult(int32_t result) { return result == kCreateInvalidState || result == kCreateBusy; }

ViewStart::Step ViewStart::failOnce() {
  if (phase_ != Phase::pending) return Step::none;
  phase_ = Phase::failed;
  return Step::fail;
}

ViewStart::Step ViewStart::failOrRetry(int32_t result) {
  // Both creation stages draw on one count: passing failures wait 500, 1000 and 1500 ms, and a
  // fourth fails.
  if (!transientCreateResult(result) || retries_ >= kRetries) return failOnce();
  // Counted before returning, because retryDelayMs() multiplies by it.
  ++retries_;
  return Step::retry;
}

ViewStart::Step ViewStart::environmentCompleted(int32_t result, bool haveEnvironment) {
  if (phase_ != Phase::pending) return Step::none;
  if (result != 0) return failOrRetry(result);
  if (!haveEnvironment) return failOnce();
  return Step::createController;
}

ViewStart::Step ViewStart::controllerCompleted(int32_t result, bool haveController) {
  // An answer after the time limit ran out finds the window gone: it is not set up.
  if (phase_ != Phase::pending) return Step::none;
  if (result != 0) return failOrRetry(result);
  if (!haveController) return failOnce();
  phase_ = Phase::ready;
  return Step::setUp;
}

ViewStart::Step ViewStart::timeLimit() { return failOnce(); }

}  // namespace bh
