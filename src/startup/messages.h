#pragma once
// The host's own texts (message boxes, tray balloon and menu): seven keys in eight languages.
#include <array>
#include <cstdint>
#include <string_view>

namespace bh {

// Languages in table order.
inline constexpr std::array<std::string_view, 8> kLanguages = {"ro", "en", "bg", "de", "es", "fr", "hi", "it"};
inline constexpr std::array<std::string_view, 7> kMessageKeys = {"tray", "t-open", "t-quit", "nobrowser",
                                                                 "ask",  "done",   "fail"};

// The language code for a Windows UI language identifier; only its primary language counts.
std::string_view langFromId(uint16_t langId);
// The text of key in language; empty only for an unknown language or key (a programming error).
std::string_view message(std::string_view lang, std::string_view key);

}  // namespace bh
