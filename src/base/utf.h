#pragma once
// UTF-8 inside the program, UTF-16 at the Windows boundary. Invalid input never fails a
// conversion: each bad sequence (or lone surrogate) becomes U+FFFD.
#include <string>
#include <string_view>

namespace bh {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace bh
