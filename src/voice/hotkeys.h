#pragma once
// Routing of the voice page's feature and overlay requests ("keys-hello", "duck:", "ov:", "keys:", ...),
// and the key monitor behind them. Defined in the *_win.cpp files of this folder.
#include <string>

namespace bh {

// True when the message was one of the voice-feature or overlay requests (and was handled).
// Answers go to the page through post (host/host.h).
bool hotkeyMessage(const std::string& text);

// Starts the key monitor once per process; later calls do nothing.
void hkStart();

// The voice page is gone (its renderer or the runtime failed): what it asked for ends as if it had
// said so itself: ducking stops, the keys are unbound and capture ends, the overlay is emptied.
void voiceReset();

// The main window lost activation: a key capture still waiting ends (see keyDeactivated).
void voiceDeactivated();

}  // namespace bh
