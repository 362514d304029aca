#pragma once
// Code-point helpers for names on the overlay: white space and upper case.
#include <string>
#include <string_view>

#include "base/utf.h"

namespace bh {

// White space by the Unicode White_Space property.
bool isWhiteSpace(char32_t c);
// The Unicode simple upper-case mapping (UnicodeData.txt); code points without one are returned
// unchanged.
char32_t upperCase(char32_t c);
// Text without Unicode white space at either end (invalid UTF-8 is left as it is).
std::string_view trimWhiteSpace(std::string_view s);

}  // namespace bh
