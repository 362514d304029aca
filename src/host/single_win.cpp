// One main window per user: a second start hands its request to the running window.
#include "base/identity.h"
#include "base/raii_win.h"
#include "base/win.h"
#include "base/window_win.h"
#include "host/host.h"

namespace bh {

bool singleInstance(const std::string& handover) {
  // Held until the process ends: while it exists, later starts find this instance.
  static unique_handle mutex;
  mutex.reset(CreateMutexW(nullptr, FALSE, kInstanceMutex));
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  HWND running = FindWindowW(kWindowClass, nullptr);
  if (!running) return false;
  if (!handover.empty()) {
    COPYDATASTRUCT cds{};
    cds.dwData = 1;
    cds.cbData = DWORD(handover.size());
    cds.lpData = const_cast<char*>(handover.data());
    SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  bringForward(running);
  return true;
}

}  // namespace bh
