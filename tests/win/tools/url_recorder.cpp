// Stands in for the programs that the system opens addresses with (browser, mail, Steam) and for
// the browsers of the fallback: appends its arguments, tab-separated, as one line to
// "opened.txt" beside its own file.
#include <string>

#include "base/fs_win.h"
#include "base/raii_win.h"
#include "base/win.h"

int wmain(int argc, wchar_t** argv) {
  auto self = bh::selfPath();
  if (!self) return 1;
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? "\t" : "") + bh::narrow(argv[i]);
  line += "\n";
  std::string log = self->substr(0, self->find_last_of('\\')) + "\\opened.txt";
  // The test may be reading the file without sharing writes for a moment: try again then.
  bh::unique_file f;
  for (int attempt = 0; attempt < 500 && !f; ++attempt) {
    f.reset(CreateFileW(bh::wide(log).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) Sleep(2);
  }
  if (!f) return 1;
  DWORD done = 0;
  WriteFile(f.get(), line.data(), DWORD(line.size()), &done, nullptr);
  return 0;
}
