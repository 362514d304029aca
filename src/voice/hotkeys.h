#pragma once
// The voice helpers' page messages as start-up hands them to the host ("duck:", "game-front",
// "keys:", "key-capture", "key-cancel"; route.h). Defined in hotkeys_win.cpp.
#include "host/routing.h"

namespace bh {

// The voice route bound to this process's helpers. Answers go to the page through the host's post.
FeatureRoute& voicePageRoute();

}  // namespace bh
