// The uninstaller: asks, removes the registry entries and shortcuts, then the folder.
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
  for (const Child& c : uninstallChildren(folder, GetCurrentProcessId())) (void)hidden(c.program, c.args);
  if (beforeRemoving) beforeRemoving();
  box(tr("done"), MB_ICONINFORMATION | MB_TOPMOST);
  // The folder usually holds this very executable: a detached cmd.exe removes it once this
  // process has ended. A folder that is no full path or holds a quote is never handed to it.
  if (cmdSafeFolder(folder)) (void)startDetachedCmd(delayedRemoveCommand(folder));
}

}  // namespace bh
