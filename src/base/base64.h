#pragma once
// Standard Base64 (RFC 4648 alphabet, with '=' padding).
#include <optional>
#include <string>
#include <string_view>

namespace bh {

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace bh
