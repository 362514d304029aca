#pragma once
// The voice page's Steam launch-option requests ("steam-lo?", "steam-lo-set") as start-up hands
// them to the host. Defined in steam_win.cpp.
#include "host/routing.h"

namespace bh {

// The Steam route (route.h) bound to this system. Answers go to the page through the host's post.
FeatureRoute& steamPageRoute();

}  // namespace bh
