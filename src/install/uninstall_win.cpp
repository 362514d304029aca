// The uninstaller: asks, removes the registry entries and shortcuts, then the folder.
#include <optional>
#include <string>
#include <vector>

#include "base/identity.h"
#include "base/messages.h"
#include "base/process_win.h"
#include "base/win.h"
#include "install/install.h"
#include "install/plan.h"
#include "install/verify_win.h"

namespace bh {

void uninstall(const std::function<std::vector<std::string>()>& beforeRemoving) {
  // No is the default: a stray Enter (or a link that slipped "--uninstall" in) removes nothing.
  if (box(tr("ask"), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  const std::string folder = baseDir();
  // Running copies are asked to quit first, as an installation does: a copy that quits puts back
  // the audio it lowered and removes its overlay and tray icon. Only a copy that does not answer
  // in time is terminated here, and the stop script below ends whatever is still left.
  closeOldInstances();
  // Each child has its limit; one that hangs is ended there and the removal goes on with the
  // next, so the user is not left waiting on nothing. The notice then says what did not finish.
  std::optional<Error> hung;
  for (const Child& c : uninstallChildren(folder, GetCurrentProcessId())) {
    auto r = hidden(c.program, c.args, c.limit());
    if (!r && overdue(r.error()) && !hung) hung = r.error();
  }
  // A tool's exit code says little (reg.exe blocked by a policy, a PowerShell that ran nothing):
  // what is still there is read, taken away in process, and named in the notice when it stays.
  std::vector<Error> left = completeRemoval();
  if (hung) left.insert(left.begin(), *hung);
  // The uninstall entry may still be there, pointing at this folder.
  const bool entryLeft = appsEntryPresent();
  std::vector<std::string> lowered;
  if (beforeRemoving) lowered = beforeRemoving();
  std::string notice = left.empty() ? tr("done") : tr("unfail");
  for (std::size_t i = 0; i < left.size(); ++i) notice += (i ? "\n" : "") + left[i].text();
  // Programs whose level could not be put back (not running now) start lowered next time, and
  // with the folder gone nothing of ours is left to restore them: the user is told which.
  if (!lowered.empty()) notice += "\n\n" + tr("lowered");
  for (const std::string& program : lowered) notice += "\n" + program;
  UINT icon = !left.empty() ? MB_ICONERROR : lowered.empty() ? MB_ICONINFORMATION : MB_ICONWARNING;
  box(notice, icon | MB_TOPMOST);
  // The folder usually holds this very executable: a detached cmd.exe removes it once this
  // process has ended. A folder that is no full path or holds a quote is never handed to it; nor
  // is one that the list of installed programs may still name, so the user can run this again.
  if (!entryLeft && cmdSafeFolder(folder)) (void)startDetachedCmd(delayedRemoveCommand(folder));
}

}  // namespace bh
