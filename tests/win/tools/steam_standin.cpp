// Stands in for the Steam client's steam.exe. Every start appends one line to calls.txt beside
// the executable: "<arguments>|cwd=<working folder>|show=<wShowWindow, or - when not given>".
//   -standin-run MS   the running Steam: waits until told to shut down, then takes MS
//                     milliseconds to exit ("never": stays until it is ended)
//   -shutdown         tells a running stand-in to shut down, and exits; with a file named
//                     "hang-shutdown" beside the executable it never exits and tells nobody
//   anything else     is only recorded
#include <string>

#include "base/fs_win.h"
#include "base/raii_win.h"
#include "base/win.h"
#include "append_line.h"

namespace {

const wchar_t kQuitEvent[] = L"Local\\BrenthollowSteamStandinQuit";

void record(int argc, wchar_t** argv) {
  std::wstring exe(MAX_PATH, L'\0');
  exe.resize(GetModuleFileNameW(nullptr, exe.data(), MAX_PATH));
  std::wstring log = exe.substr(0, exe.find_last_of(L'\\')) + L"\\calls.txt";
  std::wstring line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  line += L"|cwd=" + std::wstring(cwd) + L"|show=" +
          ((si.dwFlags & STARTF_USESHOWWINDOW) ? std::to_wstring(si.wShowWindow) : L"-") + L"\n";
  std::string bytes = bh::narrow(line);
  bh::standin::appendLine(log.c_str(), bytes);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"-standin-run") {
    // Listening before the start is recorded: the tests wait for that line.
    bh::unique_handle quit(CreateEventW(nullptr, TRUE, FALSE, kQuitEvent));
    record(argc, argv);
    std::wstring delay = argc > 2 ? argv[2] : L"0";
    if (delay == L"never") {
      Sleep(INFINITE);
    }
    WaitForSingleObject(quit.get(), INFINITE);
    Sleep(DWORD(std::stoul(delay)));
    return 0;
  }
  record(argc, argv);
  if (mode == L"-shutdown") {
    std::wstring exe(MAX_PATH, L'\0');
    exe.resize(GetModuleFileNameW(nullptr, exe.data(), MAX_PATH));
    std::wstring hang = exe.substr(0, exe.find_last_of(L'\\')) + L"\\hang-shutdown";
    if (GetFileAttributesW(hang.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(INFINITE);
    bh::unique_handle quit(OpenEventW(EVENT_MODIFY_STATE, FALSE, kQuitEvent));
    if (quit) SetEvent(quit.get());
  }
  return 0;
}
