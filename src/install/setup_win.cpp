// The setup flow on Windows: the setup folder under the user's temporary folder, the host window
// and the installer bound to the portable flow (install/setup.h).
#include "base/win.h"

#include <thread>

#include "base/fs_win.h"
#include "base/identity.h"
#include "base/messages.h"
#include "base/webfiles.h"
#include "host/host.h"
#include "install/install.h"
#include "install/setup.h"

namespace bh {

namespace {

// The host window of this thread. The owner's handler runs on the window thread, and the setup
// window is the only host window there.
HWND threadHostWindow() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM out) -> BOOL {
        wchar_t cls[32] = {};
        if (GetClassNameW(window, cls, 32) && wcscmp(cls, kWindowClass) == 0) {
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
  explicit WinSetupEnv(Routes routes) : routes_(std::move(routes)) {}
  std::expected<std::string, Error> writeSetupPage() override {
    std::string folder = claimSetupFolder();
    if (!isFullPath(folder))
      return std::unexpected(Error{"find the temporary folder", tempFolder(), "the system names no usable one"});
    // Each file written anew by this process: what an earlier run or anyone else left there (a
    // link in a file's place included, which removing takes away) is never shown.
    for (const WebFile& f : webFiles()) {
      std::string path = joinPath(folder, f.name);
      deleteFile(path);
      if (auto r = writeFile(path, f.bytes()); !r) return std::unexpected(r.error());
    }
    return joinPath(folder, "setup.html");
  }
  void showError(const Error& e) override { box(tr("fail") + e.text(), MB_ICONERROR); }
  bool runWindow(const WindowSpec& spec, std::function<void(const std::string&)> handler) override {
    Routes routes = routes_;
    routes.owner = std::move(handler);
    return bh::runWindow(spec, std::move(routes));
  }
  void closeWindow() override {
    if (HWND window = threadHostWindow()) PostMessageW(window, WM_CLOSE, 0, 0);
  }
  void post(const std::string& text) override { bh::post(text); }
  void pause(std::chrono::milliseconds ms) override { std::this_thread::sleep_for(ms); }
  std::expected<bool, Error> install(bool desktop, bool autostart) override { return bh::install(desktop, autostart); }

 private:
  Routes routes_;
};

}  // namespace

SetupOutcome setupFlow(const std::string& target, Routes routes) {
  WinSetupEnv env(std::move(routes));
  return runSetup(target, env);
}

}  // namespace bh
