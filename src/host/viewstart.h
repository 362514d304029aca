#pragma once
// The web view's way from the creation call to ready or failed, as a small state machine. The
// window adapter feeds it the runtime's answers and the time limit, and carries out the step it
// returns; it only arms and kills the timer itself.
#include <cstdint>

namespace bh {

inline constexpr unsigned kViewTimeLimitMs = 15000;

class ViewStart {
 public:
  enum class Step {
    none,              // nothing to do
    createController,  // the environment is there: ask it for the controller
    setUp,             // the controller is there: kill the timer, set up and load the view
    fail,              // run the failure action (once)
  };

  Step environmentCompleted(int32_t result, bool haveEnvironment);
  Step controllerCompleted(int32_t result, bool haveController);
  Step timeLimit();

  bool ready() const { return phase_ == Phase::ready; }
  bool failed() const { return phase_ == Phase::failed; }

 private:
  enum class Phase { pending, ready, failed };
  Step failOnce();
  Phase phase_ = Phase::pending;
};

}  // namespace bh
