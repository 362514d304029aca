#include "base/error_win.h"

#include "base/raii_win.h"

namespace bh {

std::string systemMessage(DWORD code) {
  unique_hlocal buf;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(buf.put()), 0, nullptr);
  // std::to_string, not std::to_wstring: the wide one formats through the C library's printf family,
  // which the program otherwise does not need.
  std::string text =
      n ? narrow(std::wstring_view(static_cast<const wchar_t*>(buf.get()), n)) : "error " + std::to_string(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

Error sysError(std::string op, std::string path, DWORD code) {
  return {std::move(op), std::move(path), systemMessage(code)};
}

}  // namespace bh
