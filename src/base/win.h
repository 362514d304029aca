#pragma once
// The one gateway to <windows.h>: only *_win.cpp files (and *_win.h headers) include it. It also
// holds the text conversions every Windows call needs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#include <windows.h>
#include <objbase.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/utf.h"

namespace bh {

// UTF-8 <-> UTF-16 at the Windows boundary (wchar_t is 16 bits there).
inline std::wstring wide(std::string_view s) {
  std::u16string w = toUtf16(s);
  return std::wstring(w.begin(), w.end());
}
inline std::string narrow(std::wstring_view w) {
  return toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

// A NUL-terminated UTF-16 copy, or nothing when the text holds a NUL: such a text would arrive cut
// short, so it is never passed on.
inline std::optional<std::wstring> u16(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return wide(text);
}
// The same as a pointer for one call: null when the text holds a NUL. Lives to the end of the
// full expression it is made in.
class u16p {
 public:
  explicit u16p(std::string_view text) : w_(u16(text)) {}
  operator const wchar_t*() const { return w_ ? w_->c_str() : nullptr; }
  explicit operator bool() const { return w_.has_value(); }

 private:
  std::optional<std::wstring> w_;
};
// UTF-16 up to its NUL as text; null gives the empty text.
inline std::string wstr(const wchar_t* text) { return text ? narrow(text) : std::string(); }

}  // namespace bh
