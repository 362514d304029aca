#pragma once
// The seam the Wine full-screen test uses, kept out of fullscreen_win.h so nothing else reaches
// for it: a test program cannot make the system report a Direct3D full-screen session, so the
// test hands the overlay thread answers of its own. The program never calls it.
#include "overlay/fullscreen.h"

namespace bh {

// From the next decision on, the overlay thread asks `facts` instead of the system; null goes
// back to the system. The caller keeps `facts` alive until it has set null again.
void ovUseScreenFactsStandIn(ovScreenFacts* facts);

}  // namespace bh
