// One main window per user: a second start hands its request to the running window.
#include "base/identity.h"
#include "base/raii_win.h"
#include "base/win.h"
#include "base/window_win.h"
#include "host/host.h"

namespace bh {

namespace {
// How long a hand-over waits for the running window: a hung first instance must not hang every
// later start with it.
constexpr UINT kHandOverMs = 5000;
}  // namespace

bool singleInstance(const std::string& handover) {
  // Held until the process ends: while it exists, later starts find this instance.
  static unique_handle mutex;
  mutex.reset(CreateMutexW(nullptr, FALSE, kInstanceMutex));
  // A first instance that runs elevated owns a mutex this process may not open: it runs all the
  // same.
  DWORD created = GetLastError();
  if (created != ERROR_ALREADY_EXISTS && created != ERROR_ACCESS_DENIED) return false;
  HWND running = FindWindowW(kWindowClass, nullptr);
  if (!running) return false;
  // A first instance that does not answer gets nothing more (showing its window would wait for
  // it too); this start ends all the same, since a second main window cannot run beside it.
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(running, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kHandOverMs, &answer)) return true;
  if (!handover.empty()) {
    COPYDATASTRUCT cds{};
    cds.dwData = 1;
    cds.cbData = DWORD(handover.size());
    cds.lpData = const_cast<char*>(handover.data());
    SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                        kHandOverMs, &answer);
  }
  bringForward(running);
  return true;
}

}  // namespace bh
