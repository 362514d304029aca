#include "overlay/unicode.h"

#include "base/utf.h"

namespace bh {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {
// In runs where upper and lower case alternate, the lower-case letter is the odd (or even) one.
char32_t pairUpper(char32_t c, char32_t first, char32_t last, bool lowerOdd) {
  if (c < first || c > last) return 0;
  return ((c & 1) != 0) == lowerOdd ? c - 1 : c;
}
}  // namespace

char32_t upperCase(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c == 0xB5) return 0x39C;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return 'I';
  if (c == 0x17F) return 'S';
  if (c == 0x1C5 || c == 0x1C6) return 0x1C4;
  if (c == 0x1C8 || c == 0x1C9) return 0x1C7;
  if (c == 0x1CB || c == 0x1CC) return 0x1CA;
  if (c == 0x1F2 || c == 0x1F3) return 0x1F1;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 37;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return c - 32;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 63;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c == 0x4CF) return 0x4C0;
  if (c >= 0x561 && c <= 0x586) return c - 48;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
  struct Run { char32_t first, last; bool lowerOdd; };
  static constexpr Run runs[] = {
      {0x100, 0x12F, true},   {0x132, 0x137, true},   {0x139, 0x148, false}, {0x14A, 0x177, true},
      {0x179, 0x17E, false},  {0x1CD, 0x1DC, false},  {0x1DE, 0x1EF, true},  {0x1F8, 0x21F, true},
      {0x222, 0x233, true},   {0x3D8, 0x3EF, true},   {0x460, 0x481, true},  {0x48A, 0x4BF, true},
      {0x4C1, 0x4CE, false},  {0x4D0, 0x52F, true},   {0x1E00, 0x1E95, true}, {0x1EA0, 0x1EFF, true},
  };
  for (const Run& r : runs)
    if (char32_t u = pairUpper(c, r.first, r.last, r.lowerOdd)) return u;
  return c;
}

}  // namespace bh
