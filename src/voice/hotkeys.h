#pragma once
// Routing of the voice page's feature and overlay requests ("keys-hello", "duck:", "ov:", "keys:", ...),
// and the key monitor and game focus behind them. Defined in the *_win.cpp files of this folder.
#include <string>

namespace bh {

// True when the message was one of the voice-feature or overlay requests (and was handled).
// Answers go to the page through post (host/host.h).
bool hotkeyMessage(const std::string& text);

// Starts the key monitor once per process; later calls do nothing.
void hkStart();

// The display name of a virtual-key code: "Mouse 3" to "Mouse 5" for the side mouse buttons, the
// keyboard layout's name, or "#" and the code when the layout has none.
std::string keyName(int code);

// Brings the first visible window of a supported game to the front; false when there is none.
bool gameFront();

}  // namespace bh
