#pragma once
// Code-point helpers for names on the overlay: decoding, encoding, white space and upper case.
#include <string>
#include <string_view>

namespace bh {

// The code points of UTF-8 text; each invalid sequence becomes U+FFFD.
std::u32string codePoints(std::string_view utf8);
std::string fromCodePoints(std::u32string_view cps);
// White space by the Unicode White_Space property.
bool isWhiteSpace(char32_t c);
// Simple upper-case mapping for the Latin, Greek, Cyrillic, Armenian and full-width letters;
// other code points are returned unchanged.
char32_t upperCase(char32_t c);

}  // namespace bh
