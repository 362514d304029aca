// Host-window operations whose implementation has not landed yet: no window comes up, so
// start-up takes its browser fallback, and no running instance is ever found.
#include "host/host.h"

namespace bh {

bool runWindow(const WindowSpec&, PageHandler) { return false; }
bool singleInstance(const std::string&) { return false; }
void post(const std::string&) {}

}  // namespace bh
