#include "host/viewstart.h"

namespace bh {

ViewStart::Step ViewStart::failOnce() {
  if (phase_ != Phase::pending) return Step::none;
  phase_ = Phase::failed;
  return Step::fail;
}

ViewStart::Step ViewStart::environmentCompleted(int32_t result, bool haveEnvironment) {
  if (phase_ != Phase::pending) return Step::none;
  if (result != 0 || !haveEnvironment) return failOnce();
  return Step::createController;
}

ViewStart::Step ViewStart::controllerCompleted(int32_t result, bool haveController) {
  // An answer after the time limit ran out finds the window gone: it is not set up.
  if (phase_ != Phase::pending) return Step::none;
  if (result != 0 || !haveController) return failOnce();
  phase_ = Phase::ready;
  return Step::setUp;
}

ViewStart::Step ViewStart::timeLimit() { return failOnce(); }

}  // namespace bh
