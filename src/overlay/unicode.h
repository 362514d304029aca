#pragma once
// Code-point helpers for names on the overlay: white space and upper case.
#include <string>
#include <string_view>

#include "base/utf.h"

namespace bh {

// White space by the Unicode White_Space property.
bool isWhiteSpace(char32_t c);
// Simple upper-case mapping for the Latin, Greek, Cyrillic, Armenian and full-width letters;
// other code points are returned unchanged.
char32_t upperCase(char32_t c);

}  // namespace bh
