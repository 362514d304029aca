// Voice-helper operations whose implementation has not landed yet: no request is taken and
// nothing is ever lowered.
#include "voice/duck.h"
#include "voice/hotkeys.h"

namespace bh {

bool hotkeyMessage(const std::string&) { return false; }
void duckStop() {}

}  // namespace bh
