#pragma once
// What the overlay's Windows tests and its benchmark reach for beyond the program's own entry
// points: counts to wait on and check, the whole picture to compare kept frames with, and the
// seam that hands the overlay thread screen facts of the test's own. The program never calls these.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "overlay/fullscreen.h"
#include "overlay/shared.h"

namespace bh {

// Picture messages waiting for the picture worker or being decoded by it.
std::size_t ovPicturesWaiting();
// Pictures made by gpAvatar and not yet released.
long gpAvatarsLive();
// Whole paints (measure, draw everything) of the overlay window so far.
long ovWholePaints();

// The whole picture drawn in one pass from nothing: what every frame of ovFrames must equal,
// pixel for pixel. Empty when there is nothing to show.
std::vector<uint32_t> ovWholePicture(const ovInputs& in, float k, int64_t frame, int32_t& w, int32_t& h);

// A test program cannot make the system report a Direct3D full-screen session, nor a second
// monitor: from the next decision on, the overlay thread asks `facts` instead of the system; null
// goes back to the system. The caller keeps `facts` alive until it has set null again.
void ovUseScreenFactsStandIn(ovScreenFacts* facts);

}  // namespace bh
