#pragma once
// UTF-8 inside the program, UTF-16 at the Windows boundary, code points where names are measured
// by character. Invalid input never fails a
// conversion: each bad sequence (or lone surrogate) becomes U+FFFD.
#include <string>
#include <string_view>

namespace bh {

std::u16string toUtf16(std::string_view utf8);
// The same into a buffer the caller keeps (its content replaced, its capacity reused).
void toUtf16(std::string_view utf8, std::u16string& out);
std::string toUtf8(std::u16string_view utf16);
// Code points of UTF-8 text, and UTF-8 of code points (a surrogate code point becomes U+FFFD).
std::u32string codePoints(std::string_view utf8);
std::string fromCodePoints(std::u32string_view cps);

}  // namespace bh
