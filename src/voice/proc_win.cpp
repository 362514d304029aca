// Which program a process runs, as ducking and game focus ask it.
#include "base/path.h"
#include "base/raii_win.h"
#include "base/win.h"
#include "voice/voice_win.h"

namespace bh {

std::string procExe(std::uint32_t pid) {
  unique_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  wchar_t path[520];
  DWORD size = 520;
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
  std::wstring_view full(path, size);
  std::wstring name(fileNameOf(full));
  if (!name.empty()) CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
  return narrow(name);
}

}  // namespace bh
