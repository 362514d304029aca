#pragma once
// The voice helpers' page messages as start-up hands them to the host ("duck:", "game-front",
// "keys:", "key-capture", "key-cancel"; route.h), and the key monitor behind them. Defined in the
// *_win.cpp files of this folder.
#include "host/routing.h"

namespace bh {

// The voice route bound to this process's helpers. Answers go to the page through the host's post.
FeatureRoute& voicePageRoute();

// Starts the key monitor once per process; later calls do nothing.
void hkStart();

}  // namespace bh
