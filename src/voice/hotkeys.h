#pragma once
// Routing of the voice page's feature and overlay requests ("keys-hello", "duck:", "ov:", "keys:", ...).
#include <string>

namespace bh {

// True when the message was one of the voice-feature or overlay requests (and was handled).
bool hotkeyMessage(const std::string& text);

}  // namespace bh
