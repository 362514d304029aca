#pragma once
// Routing of the voice page's Steam launch-option requests ("steam-lo?", "steam-lo-set").
#include <string>

namespace bh {

// True when the message was a Steam request (and was handled).
bool steamMessage(const std::string& text);

}  // namespace bh
