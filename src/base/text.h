#pragma once
// Small text helpers on UTF-8 strings. Case rules are ASCII-only: every name compared this way
// (switches, schemes, file names) is ASCII.
#include <string>
#include <string_view>

namespace bh {

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool isSpace(char c);
std::string_view trimSpace(std::string_view s);
std::string asciiLower(std::string_view s);
bool equalFold(std::string_view a, std::string_view b);
bool startsWithFold(std::string_view s, std::string_view prefix);
bool containsFold(std::string_view s, std::string_view part);

}  // namespace bh
