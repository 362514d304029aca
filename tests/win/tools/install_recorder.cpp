// Stands in for the programs the installer starts (powershell.exe, rundll32.exe, the browsers):
// appends one JSON line per run to %BH_RECORD_DIR%\calls.jsonl with its own path, its arguments
// as its C runtime split them, and, for -EncodedCommand, the script decoded from Base64 of
// UTF-16LE, and its current folder. Exits with %BH_RECORD_EXIT_<NAME>% (its file name without
// extension, in capitals) or else %BH_RECORD_EXIT% (default 0); with
// BH_RECORD_HANG set it never exits (a hung child), once its line is written. Without
// BH_RECORD_DIR it does nothing.
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/fs_win.h"
#include "base/utf.h"
#include "base/win.h"
#include "append_line.h"

namespace {

nlohmann::json decodeScript(const std::string& base64) {
  auto bytes = bh::base64Decode(base64);
  if (!bytes || bytes->size() % 2) return nullptr;
  std::u16string units;
  for (std::size_t i = 0; i < bytes->size(); i += 2)
    units += char16_t(uint8_t((*bytes)[i]) | uint8_t((*bytes)[i + 1]) << 8);
  return bh::toUtf8(units);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::string dir = bh::envVar("BH_RECORD_DIR");
  if (dir.empty()) return 0;
  nlohmann::json call;
  call["exe"] = bh::selfPath().value_or("");
  call["args"] = nlohmann::json::array();
  for (int i = 1; i < argc; ++i) call["args"].push_back(bh::narrow(argv[i]));
  call["cmdline"] = bh::narrow(GetCommandLineW());
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  call["cwd"] = bh::narrow(cwd);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::wstring_view(argv[i]) == L"-EncodedCommand") call["script"] = decodeScript(bh::narrow(argv[i + 1]));
  std::string line = call.dump() + "\n";
  bh::standin::appendLine(bh::wide(bh::joinPath(dir, "calls.jsonl")).c_str(), line);
  if (!bh::envVar("BH_RECORD_HANG").empty()) Sleep(INFINITE);
  // BH_RECORD_EXIT_<NAME> (REG for reg.exe, say) before BH_RECORD_EXIT: one tool may fail while
  // another succeeds.
  std::string name = call["exe"].get<std::string>();
  name = name.substr(name.find_last_of('\\') + 1);
  name = name.substr(0, name.find('.'));
  for (char& c : name) c = char(toupper(static_cast<unsigned char>(c)));
  std::string code = bh::envVar("BH_RECORD_EXIT_" + name);
  if (code.empty()) code = bh::envVar("BH_RECORD_EXIT");
  return code.empty() ? 0 : std::stoi(code);
}
