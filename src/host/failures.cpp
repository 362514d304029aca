/*
 * Chooses the answer to a failure report from the times of earlier ones: hangs form episodes,
 * exits fill a sliding window.
 */
#include "host/failures.h"

#include <utility>

namespace bh {

FailAct ProcessFailures::unresponsive(clock::time_point now) {
  if (!hang_ || now - hang_->last >= kHangGap) hang_ = Hang{now, now};
  hang_->last = now;
  // With reports at 0, 10, 20 and 30 s, the first three are ignored and the fourth reloads.
  if (hang_->reloaded || now - hang_->since < kHangGrace) return FailAct::ignore;
  hang_->reloaded = true;
  return FailAct::reload;
}

bool ProcessFailures::sessionEnding(bool ending) {
  sessionEnding_ = ending;
  // The exchange clears the flag, so an exit is answered for once.
  return !ending && std::exchange(exitLeftAlone_, false);
}

FailAct ProcessFailures::failed(int kind, clock::time_point now) {
  if (kind == kRenderProcessUnresponsive) return unresponsive(now);
  if (kind != kBrowserProcessExited && kind != kRenderProcessExited) return FailAct::ignore;
  if (kind == kBrowserProcessExited && sessionEnding_) {
    exitLeftAlone_ = true;
    return FailAct::ignore;
  }
  hang_.reset();  // the hung renderer is gone with the process
  while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
  recent_.push_back(now);
  // This exit counts too: the third within 60 s gives up.
  if (int(recent_.size()) >= kLimit) return FailAct::fallback;
  return kind == kBrowserProcessExited ? FailAct::recreate : FailAct::reload;
}

}  // namespace bh
