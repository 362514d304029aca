#pragma once
// What the installation's tests reach and the program does not: the plan itself is in plan.h.
#include "install/plan.h"

namespace bh {

// Other child limits for as long as the scope lasts, for tests that let a child hang; the ones
// before are back when it ends, however the test ends.
class ChildLimitsScope {
 public:
  explicit ChildLimitsScope(ChildLimits limits);
  ~ChildLimitsScope();
  ChildLimitsScope(const ChildLimitsScope&) = delete;
  ChildLimitsScope& operator=(const ChildLimitsScope&) = delete;

 private:
  ChildLimits saved_;
};

}  // namespace bh
