#pragma once
// Test seam of the host window: the clock its runtime failure reports are timed by, so a test can
// play a long hang without waiting for it.
#include <functional>

#include "host/failures.h"

namespace bh {

// Empty: the steady clock again.
void useFailureClock(std::function<ProcessFailures::clock::time_point()> now);

}  // namespace bh
