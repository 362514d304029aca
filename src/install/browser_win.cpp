// The browser fallback: the launcher page in Microsoft Edge or Google Chrome in app mode.
#include "base/fs_win.h"
#include "base/identity.h"
#include "base/messages.h"
#include "base/process_win.h"
#include "base/win.h"
#include "install/install.h"
#include "install/plan.h"

namespace bh {

std::string browser() {
  for (const std::string& path : browserCandidates(envVar("ProgramFiles(x86)"), envVar("ProgramFiles"), envVar("LOCALAPPDATA")))
    if (regularFile(path)) return path;
  return {};
}

void launch(const std::string& target, bool welcome) {
  if (std::string exe = browser(); !exe.empty()) {
    const std::string folder = baseDir();
    (void)startProgram(exe, browserArgs(launchURL(folder, target, welcome), folder));
    return;
  }
  box(tr("nobrowser"), MB_ICONWARNING);
  (void)startProgram("rundll32.exe", openInDefaultBrowserArgs(BH_DOWNLOAD_URL));
}

}  // namespace bh
