// The setup flow has not landed yet: it does nothing, and claims nothing.
#include "install/install.h"

namespace bh {

void setupFlow(const std::string&) {}

}  // namespace bh
