#include "host/failures.h"

namespace bh {

FailAct ProcessFailures::failed(int kind, clock::time_point now) {
  if (kind != kBrowserProcessExited && kind != kRenderProcessExited && kind != kRenderProcessUnresponsive)
    return FailAct::ignore;
  while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
  recent_.push_back(now);
  if (int(recent_.size()) >= kLimit) return FailAct::fallback;
  return kind == kBrowserProcessExited ? FailAct::recreate : FailAct::reload;
}

}  // namespace bh
