#pragma once
// Full-screen detection on Windows: the system's answers to ovBlocked's questions, the display
// mode test, and the blocked flag with its "ov-fs:" notices to the page (through host's post).
#include <string>

#include "base/win.h"
#include "overlay/fullscreen.h"

namespace bh {

// Reads the foreground window once per decision (at hasForeground) and answers about it.
class ovSystemFacts : public ovScreenFacts {
 public:
  bool hasForeground() override;
  bool foregroundIsOurs() override;
  std::string foregroundClass() override;
  std::optional<std::pair<ovRect, ovRect>> foregroundBounds() override;
  std::optional<int> notificationState() override;
  bool dispModeChanged() override;
  std::vector<ovMonitor> monitors() override;
  unsigned systemDpi() override;
  unsigned screenDpi() override;

 protected:
  HWND fg_ = nullptr;
};

// The process that owns a window.
DWORD fgProc(HWND window);
// The current mode of the display device (a monitor's MONITORINFOEX name) differs in size from
// its registry mode (a game switched it).
bool dispModeChanged(const wchar_t* device);
// The facts the overlay thread decides over: the system's, or a test's stand-in.
ovScreenFacts& ovFacts();
// Whether a full-screen program holds the screen now; covered as ovBlocked sets it. Overlay
// thread only.
bool ovBlockedNow(std::optional<ovRect>* covered = nullptr);
// Remembers the answer and tells the page of a change. Overlay thread only.
void ovSetBlocked(bool b);
bool ovIsBlocked();

}  // namespace bh
