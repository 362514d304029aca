// One main window per user: a second start hands its request to the running window.
#include "base/raii_win.h"
#include "base/win.h"
#include "host/host.h"
#include "startup/startup_win.h"

namespace bh {

bool singleInstance(const std::string& target) {
  // Held until the process ends: while it exists, later starts find this instance.
  static unique_handle mutex;
  mutex.reset(CreateMutexW(nullptr, FALSE, L"Local\\Brenthollow.Single"));
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  HWND running = FindWindowW(L"BrenthollowWindow", nullptr);
  if (!running) return false;
  if (!target.empty()) {
    std::string text = openURL(target);
    COPYDATASTRUCT cds{};
    cds.dwData = 1;
    cds.cbData = DWORD(text.size());
    cds.lpData = text.data();
    SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  ShowWindow(running, SW_SHOW);
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  SetForegroundWindow(running);
  return true;
}

}  // namespace bh
