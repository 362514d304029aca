/*
 * Reads the digits in one pass, clamping rather than overflowing, and applies the sign last.
 */
#include "voice/decimal.h"

#include <limits>

namespace bh {

std::optional<std::int64_t> parseDecimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate as a negative number: its range holds the magnitude of the smallest value.
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  std::int64_t n = 0;
  bool saturated = false;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    int d = c - '0';
    // Tested before multiplying, so n * 10 - d cannot overflow: at n = -922337203685477580 an 8
    // still fits, a 9 saturates.
    if (saturated || n < (lowest + d) / 10) {
      saturated = true;
      // Keeps scanning, so a bad character after too many digits still gives nullopt.
      continue;
    }
    n = n * 10 - d;
  }
  if (saturated) return negative ? lowest : std::numeric_limits<std::int64_t>::max();
  // Negating lowest would overflow.
  if (!negative) return n == lowest ? std::numeric_limits<std::int64_t>::max() : -n;
  return n;
}

}  // namespace bh
