#pragma once
// The in-game overlay as start-up and the page routing call it. Declared without Windows types;
// defined in the *_win.cpp files of this folder.
#include <string>

#include "host/routing.h"

namespace bh {

// The overlay's page messages, bound to the functions below (route.h).
FeatureRoute& overlayPageRoute();

void overlaySet(const std::string& payload);     // "ov:" line form
void overlaySet2(const std::string& payload);    // "ov2:" JSON form
void overlayAvatar(const std::string& payload);  // "ov-av:", decoded on a task of its own
void overlayNote(const std::string& payload);    // "ov-note:"
// Empties the overlay's participant list when the overlay window exists.
void overlayHide();
// True while the overlay is hidden because a full-screen program holds the screen.
bool overlayFullscreenHidden();

}  // namespace bh
