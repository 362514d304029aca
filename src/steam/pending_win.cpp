// Steam operations whose implementation has not landed yet: no request is taken.
#include "steam/steam.h"

namespace bh {

bool steamMessage(const std::string&) { return false; }

}  // namespace bh
