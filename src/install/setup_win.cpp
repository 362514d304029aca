// The setup flow on Windows: the setup folder under the user's temporary folder, the host window,
// the installer and start-up's actions bound to the portable flow (install/setup.h).
#include "base/win.h"

#include <thread>

#include "base/fs_win.h"
#include "host/host.h"
#include "install/install.h"
#include "install/setup.h"
#include "startup/startup_win.h"

namespace bh {

std::string setupFolder() {
  wchar_t tmp[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
  if (n == 0 || n > MAX_PATH) return {};
  return joinPath(narrow(std::wstring_view(tmp, n)), "BrenthollowSetup");
}

namespace {

// The host window of this thread. The owner's handler runs on the window thread, and the setup
// window is the only host window there.
HWND threadHostWindow() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM out) -> BOOL {
        wchar_t cls[32] = {};
        if (GetClassNameW(window, cls, 32) && wcscmp(cls, L"BrenthollowWindow") == 0) {
          *reinterpret_cast<HWND*>(out) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

class WinSetupEnv : public SetupEnv {
 public:
  std::string writeSetupPage() override {
    std::string folder = setupFolder();
    (void)writeWebTo(folder);
    return joinPath(folder, "setup.html");
  }
  bool runWindow(const WindowSpec& spec, std::function<void(const std::string&)> handler) override {
    return bh::runWindow(spec, std::move(handler));
  }
  void closeWindow() override {
    if (HWND window = threadHostWindow()) PostMessageW(window, WM_CLOSE, 0, 0);
  }
  void post(const std::string& text) override { bh::post(text); }
  void pause(std::chrono::milliseconds ms) override { std::this_thread::sleep_for(ms); }
  std::expected<bool, Error> install(bool desktop, bool autostart) override { return bh::install(desktop, autostart); }
  void startInstalled(const std::string& target) override { bh::startInstalled(target); }
  void launch(const std::string& target, bool welcome) override { bh::launch(target, welcome); }
  std::string lang() override { return bh::lang(); }
  int box(const std::string& text, unsigned flags) override { return bh::box(text, flags); }
};

}  // namespace

void setupFlow(const std::string& target) {
  WinSetupEnv env;
  runSetup(target, env);
}

}  // namespace bh
