#pragma once
// What the launch-options switch's tests reach and the program does not: the switch itself is
// in steamlo.h.

namespace bh {

// True while a run started by steamRequest is under way. A run's end has no event of its own
// outside the switch, so a test that waits for it looks at this.
bool steamLOBusy();

}  // namespace bh
