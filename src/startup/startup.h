#pragma once
// The start-up decision: from the command line and the facts of one start to one of five paths
// (uninstall, setup window, silent update, silent install with the browser, main window).
// The facts and actions come through StartEnv, so the whole decision runs against a recorder in
// tests; the program's adapter (startup_win) gathers real facts and carries the actions out.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "host/host.h"
#include "install/setup.h"

namespace bh {

// The arguments that count: a "zindrel:" link as the first argument stands alone, and everything
// after it is dropped. The link handler is registered as "exe" "%1", and a caller that does not
// escape quotes in the link can make more arguments of it ("--uninstall", say).
std::vector<std::string> effectiveArgs(const std::vector<std::string>& args);

// True if any argument after the program path, trimmed, equals name ignoring case, or equals "/"
// followed by name without its leading "--".
bool hasArg(const std::vector<std::string>& args, std::string_view name);

// The target named on the command line (a "zindrel:" link or "--open" and an address), or empty.
std::string targetFromArgs(const std::vector<std::string>& args);

// MB_ICONERROR, for the failure box (pinned to the SDK in startup_win.cpp).
inline constexpr unsigned kMbIconError = 0x10;

class StartEnv {
 public:
  virtual ~StartEnv() = default;
  // Facts, each read when the decision first needs it.
  virtual bool packaged() = 0;
  virtual bool runningInstalled() = 0;
  virtual std::string serverFromName() = 0;
  virtual std::string serverFromSelf() = 0;
  virtual bool runtimePresent() = 0;
  virtual bool alreadyInstalled() = 0;
  virtual std::string lang() = 0;
  // Actions.
  virtual void uninstall() = 0;
  // The setup window; what became of it decides what follows.
  virtual SetupOutcome setupFlow(const std::string& target) = 0;
  virtual std::expected<bool, Error> install(bool desktop, bool autostart) = 0;  // fresh
  // The installed copy, which may fail to start (a scanner still holds the new file).
  virtual std::expected<void, Error> startInstalled(const std::string& target) = 0;
  virtual void launch(const std::string& target, bool welcome) = 0;
  virtual int box(const std::string& text, unsigned flags) = 0;
  virtual void writeWeb() = 0;
  virtual bool singleInstance(const std::string& target) = 0;
  virtual std::string openURL(const std::string& target) = 0;
  virtual bool runWindow(const WindowSpec& spec) = 0;
  virtual void overlayHide() = 0;
  virtual void duckStop() = 0;
};

// args[0] is the program path (effectiveArgs applied here). Returns the process's exit status
// (always 0).
int startUp(const std::vector<std::string>& args, StartEnv& env);

}  // namespace bh
