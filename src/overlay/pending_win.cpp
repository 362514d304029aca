// Overlay operations whose implementation has not landed yet: there is never an overlay window.
#include "overlay/overlay.h"

namespace bh {

void overlayHide() {}

}  // namespace bh
