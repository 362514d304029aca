// Stands in for the programs that the system opens addresses with (browser, mail, Steam) and for
// the browsers of the fallback: appends its arguments, tab-separated, as one line to
// "opened.txt" beside its own file.
#include <string>

#include "base/fs_win.h"
#include "base/win.h"
#include "append_line.h"

int wmain(int argc, wchar_t** argv) {
  auto self = bh::selfPath();
  if (!self) return 1;
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? "\t" : "") + bh::narrow(argv[i]);
  line += "\n";
  std::string log = self->substr(0, self->find_last_of('\\') + 1) + "opened.txt";
  return bh::standin::appendLine(bh::wide(log).c_str(), line) ? 0 : 1;
}
