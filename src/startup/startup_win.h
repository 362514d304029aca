#pragma once
// Start-up on Windows: the facts of one start read from the system, and the actions carried out
// by the subsystems' operations. This is where the program is wired together.
#include <string>
#include <vector>

#include "host/routing.h"
#include "startup/startup.h"

namespace bh {

// The process's arguments (the program path first), split by the standard Windows rules.
std::vector<std::string> commandLineArgs();

// The page messages of the overlay, the voice helpers and the Steam switch, for any host window,
// and what the features do when the page is gone or the session ends while the window runs.
Routes featureRoutes();

// The program's start environment; the trace tool derives from it to record the actions.
class WinStartEnv : public StartEnv {
 public:
  bool packaged() override;
  bool runningInstalled() override;
  std::string serverFromName() override;
  std::string serverFromSelf() override;
  bool runtimePresent() override;
  bool alreadyInstalled() override;
  std::string lang() override;
  void uninstall() override;
  SetupOutcome setupFlow(const std::string& target) override;
  std::expected<bool, Error> install(bool desktop, bool autostart) override;
  std::expected<void, Error> startInstalled(const std::string& target) override;
  void launch(const std::string& target, bool welcome) override;
  int box(const std::string& text, unsigned flags) override;
  void writeWeb() override;
  bool singleInstance(const std::string& target) override;
  std::string openURL(const std::string& target) override;
  bool runWindow(const WindowSpec& spec) override;
  void overlayHide() override;
  void duckStop() override;
};

}  // namespace bh
