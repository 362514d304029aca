// Writes the program's language choice and one localised text to the file named by BH_OUT.
#include <cstdio>

#include "base/fs_win.h"
#include "base/win.h"
#include "base/messages.h"

int wmain() {
  std::string out = bh::envVar("BH_OUT");
  // The test waits for the file to appear, so it appears whole: written aside, then renamed.
  std::string part = out + ".part";
  if (!bh::writeFile(part, bh::lang() + "\n" + bh::tr("t-open") + "\n" + std::to_string(GetUserDefaultUILanguage())))
    return 1;
  return bh::moveFile(part, out) ? 0 : 1;
}
