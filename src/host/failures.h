#pragma once
// What the host does when a process of the web view's runtime fails: the browser process's exit
// closes the view for good, so the view is made again; the page's renderer is reloaded. Failures
// that keep coming end in the browser fallback instead of a loop.
#include <chrono>
#include <deque>

namespace bh {

// The runtime's process failure kinds this host acts on (COREWEBVIEW2_PROCESS_FAILED_KIND).
inline constexpr int kBrowserProcessExited = 0, kRenderProcessExited = 1, kRenderProcessUnresponsive = 2;

enum class FailAct {
  ignore,    // a helper process (GPU, utility, a frame's renderer): the runtime recovers by itself
  reload,    // the top document's renderer: load the page again
  recreate,  // the browser process: release the view and make the environment and view again
  fallback,  // too many failures in a short time: give up on the window
};

class ProcessFailures {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr int kLimit = 3;                      // failures ...
  static constexpr std::chrono::seconds kWindow{60};  // ... within this time end in the fallback

  FailAct failed(int kind, clock::time_point now);

 private:
  std::deque<clock::time_point> recent_;
};

}  // namespace bh
