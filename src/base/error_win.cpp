#include "base/error_win.h"

#include "base/raii_win.h"

namespace bh {

std::string systemMessage(DWORD code) {
  unique_hlocal buf;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(buf.put()), 0, nullptr);
  std::wstring text = n ? std::wstring(static_cast<const wchar_t*>(buf.get()), n) : L"error " + std::to_wstring(code);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return narrow(text);
}

Error sysError(std::string op, std::string path, DWORD code) {
  return {std::move(op), std::move(path), systemMessage(code)};
}

}  // namespace bh
