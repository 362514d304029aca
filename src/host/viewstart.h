#pragma once
// The web view's way from the creation call to ready or failed, as a small state machine. The
// window adapter feeds it the runtime's answers and the time limit, and carries out the step it
// returns; it only arms and kills the timers itself.
#include <cstdint>

namespace bh {

inline constexpr unsigned kViewTimeLimitMs = 15000;

// Creation results that pass by themselves, reported in the runtime's public issue threads:
// HRESULT_FROM_WIN32(ERROR_INVALID_STATE) right after the old browser processes were ended (an
// update, a crash), and HRESULT_FROM_WIN32(ERROR_BUSY) while another copy still holds the
// user-data folder.
inline constexpr int32_t kCreateInvalidState = int32_t(0x8007139F), kCreateBusy = int32_t(0x800700AA);
bool transientCreateResult(int32_t result);

class ViewStart {
 public:
  enum class Step {
    none,              // nothing to do
    createController,  // the environment is there: ask it for the controller
    setUp,             // the controller is there: kill the timer, set up and load the view
    retry,             // a passing failure: make the environment again after retryDelayMs()
    fail,              // run the failure action (once)
  };
  // A transient failure is tried again this many times, the waits growing to about 3 s in all.
  static constexpr int kRetries = 3;
  static constexpr unsigned kRetryStepMs = 500;  // the n-th wait is n times this

  Step environmentCompleted(int32_t result, bool haveEnvironment);
  Step controllerCompleted(int32_t result, bool haveController);
  Step timeLimit();

  bool ready() const { return phase_ == Phase::ready; }
  bool failed() const { return phase_ == Phase::failed; }
  // The wait before the retry the last step asked for.
  unsigned retryDelayMs() const { return kRetryStepMs * unsigned(retries_); }

 private:
  enum class Phase { pending, ready, failed };
  Step failOnce();
  Step failOrRetry(int32_t result);
  Phase phase_ = Phase::pending;
  int retries_ = 0;
};

}  // namespace bh
