// The uninstaller: asks, removes the registry entries and shortcuts, then the folder.
#include <optional>

#include "base/identity.h"
#include "base/messages.h"
#include "base/process_win.h"
#include "base/win.h"
#include "install/install.h"
#include "install/plan.h"

namespace bh {

void uninstall(const std::function<void()>& beforeRemoving) {
  if (box(tr("ask"), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  const std::string folder = baseDir();
  // Each child has its limit; one that hangs is ended there and the removal goes on with the
  // next, so the user is not left waiting on nothing. The notice then says what did not finish.
  std::optional<Error> hung;
  bool entryLeft = false;  // the uninstall entry may still be there, pointing at this folder
  for (const Child& c : uninstallChildren(folder, GetCurrentProcessId())) {
    auto r = hidden(c.program, c.args, c.limit());
    if (r || !overdue(r.error())) continue;
    if (!hung) hung = r.error();
    if (c.args.size() > 1 && c.args[0] == "delete" && c.args[1] == kUninstallKey) entryLeft = true;
  }
  if (beforeRemoving) beforeRemoving();
  if (hung) box(tr("unfail") + hung->text(), MB_ICONERROR | MB_TOPMOST);
  else box(tr("done"), MB_ICONINFORMATION | MB_TOPMOST);
  // The folder usually holds this very executable: a detached cmd.exe removes it once this
  // process has ended. A folder that is no full path or holds a quote is never handed to it; nor
  // is one that the list of installed programs may still name, so the user can run this again.
  if (!entryLeft && cmdSafeFolder(folder)) (void)startDetachedCmd(delayedRemoveCommand(folder));
}

}  // namespace bh
