#pragma once
// Start-up on Windows: the facts of one start read from the system, and the actions carried out
// by the subsystems' operations.
#include <string>
#include <string_view>
#include <vector>

#include "startup/startup.h"

namespace bh {

// The user's UI language, read at every call.
std::string lang();
// The localised text of a message key in the current language.
std::string tr(std::string_view key);
// MessageBoxW with no owner and the caption "Brenthollow"; MB_SETFOREGROUND is always added.
int box(const std::string& text, unsigned flags);

bool packaged();
bool runningInstalled();
std::string serverFromName();
std::string serverFromSelf();
void startInstalled(const std::string& target);
std::string fileURL(const std::string& name);
std::string openURL(const std::string& target);

// The process's arguments (the program path first), split by the standard Windows rules.
std::vector<std::string> commandLineArgs();

// The program's start environment; tests derive from it to record the actions.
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
  void setupFlow(const std::string& target) override;
  std::expected<bool, Error> install(bool desktop, bool autostart) override;
  void startInstalled(const std::string& target) override;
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
