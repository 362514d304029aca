#pragma once
// Windows path text, handled portably (the Steam switch and start-up both compare paths).
#include <string>
#include <string_view>

namespace bh {

// Redundant separators and "." / ".." elements removed, "/" as "\"; the root ("C:\",
// "\\server\share\" or "\") is kept, and ".." never climbs above it.
std::string cleanPath(std::string_view path);

}  // namespace bh
