// Ducking operations whose implementation has not landed yet: nothing is ever lowered.
#include "voice/duck.h"

namespace bh {

void duckStop() {}

}  // namespace bh
