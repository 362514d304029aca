/*
 * Classifies white space, trims it from UTF-8 text and maps code points to upper case through a
 * table of runs. Trimming returns a view into the caller's text, which must outlive it. Its
 * helpers give the byte length of one space at an end, or 0, which stops the loops.
 */
#include "overlay/unicode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace bh {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {
struct upperRun {
  char32_t first, last;
  int32_t step, offset;
};
constexpr upperRun kUpper[] = {
#include "overlay/upper_table.inc"
};

// The white space code points beyond ASCII are all two or three bytes long in UTF-8.
std::size_t spaceAtStart(std::string_view s) {
  // Reads past the end give 0, so a truncated sequence fails the range checks.
  auto b = [&](std::size_t i) { return i < s.size() ? uint8_t(s[i]) : 0; };
  if (s.empty()) return 0;
  if (b(0) < 0x80) return isWhiteSpace(b(0)) ? 1 : 0;
  if (b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (b(0) >= 0xE0 && b(0) <= 0xEF && b(1) >= 0x80 && b(1) <= 0xBF && b(2) >= 0x80 && b(2) <= 0xBF) {
    char32_t c = char32_t(b(0) & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return isWhiteSpace(c) ? 3 : 0;
  }
  return 0;
}

std::size_t spaceAtEnd(std::string_view s) {
  // U+3000 is E3 80 80: a bare continuation byte is no space, so lengths 1 and 2 fail and 3
  // matches.
  for (std::size_t n : {1, 2, 3})
    if (s.size() >= n && spaceAtStart(s.substr(s.size() - n)) == n) return n;
  return 0;
}
}  // namespace

char32_t upperCase(char32_t c) {
  auto it = std::lower_bound(std::begin(kUpper), std::end(kUpper), c,
                             [](const upperRun& r, char32_t v) { return r.last < v; });
  // The search needs runs in ascending order without overlap. In a run from 0x101 with step 2,
  // 0x103 maps and 0x102 is returned unchanged.
  if (it == std::end(kUpper) || c < it->first || (c - it->first) % char32_t(it->step) != 0) return c;
  return char32_t(int32_t(c) + it->offset);
}

std::string_view trimWhiteSpace(std::string_view s) {
  while (std::size_t n = spaceAtStart(s)) s.remove_prefix(n);
  while (std::size_t n = spaceAtEnd(s)) s.remove_suffix(n);
  return s;
}

}  // namespace bh
