// The program's texts in the user's language, and the message box that shows them.
#include "base/identity.h"
#include "base/messages.h"
#include "base/win.h"

namespace bh {

std::string lang() { return std::string(langFromId(GetUserDefaultUILanguage())); }

std::string tr(std::string_view key) { return std::string(message(lang(), key)); }

int box(const std::string& text, unsigned flags) {
  // A text holding a NUL cannot cross to UTF-16 whole: the box then shows no text.
  u16p body(text);
  std::wstring caption = wide(kProduct);
  return MessageBoxW(nullptr, body, caption.c_str(), flags | MB_SETFOREGROUND);
}

}  // namespace bh
