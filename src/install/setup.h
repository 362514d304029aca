#pragma once
// The setup window of a downloaded copy: the page's two requests ("install:" and "launch") and the
// install task that reports its progress to the page. What follows the window (the installed copy,
// or without a window the silent installation) is start-up's decision, from the outcome.
// The system comes through SetupEnv, so the whole flow runs against fakes in tests; setup_win
// binds it to the host window and the installer.
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "base/error.h"
#include "host/host.h"

namespace bh {

struct InstallOptions {
  bool desk = false;       // a shortcut on the desktop
  bool autostart = false;  // start with Windows ("Auto")
  bool operator==(const InstallOptions&) const = default;
};

// The options of an "install:" message's JSON object. "Desk" and "Auto" match in any letter case;
// a member that is not a JSON boolean leaves its option off, and anything but a JSON object leaves
// both off. Nothing is reported: the page only ever sends the well-formed object.
InstallOptions installOptions(std::string_view json);

// The setup page's address: the file:/// address of the page, then "#srv=" and the form-encoded
// target when there is one.
std::string setupAddress(std::string_view pagePath, std::string_view target);
// "Brenthollow Setup", 620 x 460, fixed (no tray: closing it ends its message loop), shown at once.
WindowSpec setupWindow(std::string address);

inline constexpr std::string_view kSetupTitle = "Brenthollow Setup";
inline constexpr int kSetupWidth = 620, kSetupHeight = 460;

// What the setup flow needs of the system.
class SetupEnv {
 public:
  virtual ~SetupEnv() = default;
  // Writes the carried web files anew into this process's setup folder and gives the full path
  // of "setup.html" in it; an error when there is no usable temporary folder or a file cannot be
  // written (nothing found there is ever shown in their place).
  virtual std::expected<std::string, Error> writeSetupPage() = 0;
  // Tells the user that the setup window cannot be shown, and why.
  virtual void showError(const Error& e) = 0;
  // The host window with its page; false when it or its web view did not come up.
  virtual bool runWindow(const WindowSpec& spec, std::function<void(const std::string&)> handler) = 0;
  // Asks the window to close (WM_CLOSE); called on the window thread.
  virtual void closeWindow() = 0;
  // Queues a text for the page; called from the install task.
  virtual void post(const std::string& text) = 0;
  // One of the install task's fixed pauses.
  virtual void pause(std::chrono::milliseconds ms) = 0;
  virtual std::expected<bool, Error> install(bool desktop, bool autostart) = 0;  // fresh
};

// The owner's side of one setup window: its handler, the launched flag and the install task.
// At most one installation runs at a time, and none is ever left half done: finish (and the
// destructor) wait for a running one.
class SetupSession {
 public:
  explicit SetupSession(SetupEnv& env) : env_(env) {}
  ~SetupSession() {
    windowClosed();
    finish();
  }
  SetupSession(const SetupSession&) = delete;
  SetupSession& operator=(const SetupSession&) = delete;

  // The owner's handler, on the window thread. "install:" starts the install task unless one is
  // running (a second request while busy is ignored); "launch" sets launched and closes the
  // window; anything else is ignored.
  void onMessage(const std::string& message);
  bool launched() const { return launched_; }
  // The window is gone: the pauses still to come are skipped, since nobody watches them.
  void windowClosed() { closed_ = true; }
  // Waits for a running installation, so that it completes before the process ends.
  void finish();

 private:
  void start(InstallOptions options);
  void run(InstallOptions options);
  void pause(std::chrono::milliseconds ms);

  SetupEnv& env_;
  bool launched_ = false;              // window thread, read after the window has closed
  std::atomic<bool> busy_{false};      // an install task is running
  std::atomic<bool> closed_{false};    // the window has closed
  std::thread task_;                   // the latest install task; joined before the next starts
};

// What became of the setup window: it came up (or not), and the page asked to open the installed
// copy. An installation still running when the window closed has finished by then.
struct SetupOutcome {
  bool shown = false;
  bool launched = false;
  bool operator==(const SetupOutcome&) const = default;
};

// The whole window part of the flow, entered by start-up with the target on a first installation.
SetupOutcome runSetup(const std::string& target, SetupEnv& env);

}  // namespace bh
