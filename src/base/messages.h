#pragma once
// The program's own texts (message boxes, tray balloon and menu): every key of kMessageKeys in
// every language of kLanguages, and the three operations that show them in the user's language.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bh {

// The languages the program and its pages speak, in table order: the one list of them. The pages'
// text tables are checked against it (tests/unit/base/languages_test.cpp), and the page and Wine
// tests read it from here.
inline constexpr std::array<std::string_view, 8> kLanguages = {"ro", "en", "bg", "de", "es", "fr", "hi", "it"};
// lowered: the uninstall notice's list of programs whose volume could not be put back; n-duck:
// ducking has stopped, as the record of lowered levels cannot be saved; n-keys: the keys read
// nothing while an elevated window is in front.
inline constexpr std::array<std::string_view, 11> kMessageKeys = {
    "tray", "t-open", "t-quit", "nobrowser", "ask", "done", "unfail", "lowered", "fail", "n-duck", "n-keys"};

struct MessageText {
  std::string_view lang, key, text;
};
// Every text, by language and key.
std::span<const MessageText> messageTable();

// The language code for a Windows UI language identifier; only its primary language counts.
std::string_view langFromId(uint16_t langId);
// The text of key in language; empty only for an unknown language or key (a programming error).
std::string_view message(std::string_view lang, std::string_view key);

// Defined on Windows (texts_win.cpp):
// The user's UI language, read at every call.
std::string lang();
// The localised text of a message key in the current language.
std::string tr(std::string_view key);
// A message box with no owner and the product's name as caption; MB_SETFOREGROUND is always added.
int box(const std::string& text, unsigned flags);

}  // namespace bh
