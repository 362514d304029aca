// Overlay operations whose implementation has not landed yet: there is never an overlay window.
#include "overlay/overlay.h"

namespace bh {

void overlaySet(const std::string&) {}
void overlaySet2(const std::string&) {}
void overlayAvatar(const std::string&) {}
void overlayNote(const std::string&) {}
void overlayHide() {}
bool overlayFullscreenHidden() { return false; }

}  // namespace bh
