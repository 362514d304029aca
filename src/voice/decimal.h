#pragma once
// Signed decimal numbers as the page writes them in "keys:" and "duck:".
#include <cstdint>
#include <optional>
#include <string_view>

namespace bh {

// An optional "+" or "-" and one or more ASCII digits, nothing else (no spaces). A number beyond
// 64 bits gives the largest value of its sign; anything else is not a number.
std::optional<std::int64_t> parseDecimal(std::string_view s);

}  // namespace bh
