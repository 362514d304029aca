#pragma once
// Whether a full-screen program holds the screen (the overlay then hides), decided over the facts
// the system gives, and the page's "ov-fs:" notice of each change.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlay/place.h"

namespace bh {

// The system's answers, asked for in the decision's order and only as far as it goes.
class ovScreenFacts {
 public:
  virtual ~ovScreenFacts() = default;
  virtual bool hasForeground() = 0;
  virtual bool foregroundIsOurs() = 0;          // the window belongs to this process
  virtual std::string foregroundClass() = 0;    // empty when it cannot be read
  // The window's rectangle and that of its nearest monitor; nullopt when either cannot be read.
  virtual std::optional<std::pair<ovRect, ovRect>> foregroundBounds() = 0;
  virtual std::optional<int> notificationState() = 0;  // SHQueryUserNotificationState, when it succeeds
  // The foreground window's monitor runs another mode than its registry mode (a game switched it).
  virtual bool dispModeChanged() = 0;
  // The monitors, each with its own DPI where the system gives one.
  virtual std::vector<ovMonitor> monitors() = 0;
  // The system's DPI, and the screen's (LOGPIXELSX) for a system without a call for it; 0 unknown.
  virtual unsigned systemDpi() = 0;
  virtual unsigned screenDpi() = 0;
};

inline constexpr int kQunsNotPresent = 1;  // a locked session or a screen saver: nobody sees the screen
inline constexpr int kQunsRunningD3DFullScreen = 3;

// covered, when given, is set to the monitor's rectangle when the foreground window covers its
// monitor (whether or not it then holds the screen), and left as it was otherwise.
bool ovBlocked(ovScreenFacts& facts, std::optional<ovRect>* covered = nullptr);

// A display mode: width, height and refresh rate (0 and 1 mean the hardware default).
struct ovMode {
  uint32_t w = 0, h = 0, freq = 0;
};
// Whether the current mode's size differs from the registry's; a failed query (nullopt) counts as
// no. The refresh rate is not compared: a dynamic rate reports 60 Hz against a chosen 120 Hz.
bool ovModeDiffers(const std::optional<ovMode>& current, const std::optional<ovMode>& registry);

// Remembers b in the blocked flag and tells the page "ov-fs:1" or "ov-fs:0" when it changed.
void ovSetBlocked(std::atomic<bool>& flag, bool b, const std::function<void(const std::string&)>& post);

}  // namespace bh
