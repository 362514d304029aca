#pragma once
// The one gateway to <windows.h>: only *_win.cpp files (and *_win.h headers) include it.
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

// The system's own words for an error code, without the trailing line break.
std::string systemMessage(DWORD code);

}  // namespace bh
