#pragma once
// What the host does when a process of the web view's runtime fails: the browser process's exit
// closes the view for good, so the view is made again; the page's renderer is reloaded. Exits
// that keep coming end in the browser fallback instead of a loop. A renderer that hangs is
// waited for first: the runtime names a busy system as one cause.
#include <chrono>
#include <deque>
#include <optional>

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
  static constexpr int kLimit = 3;                      // process exits ...
  static constexpr std::chrono::seconds kWindow{60};  // ... within this time end in the fallback
  // The runtime repeats its unresponsive report every few seconds for as long as one hang lasts
  // (CoreWebView2ProcessFailedKind, RenderProcessUnresponsive): reports closer together than
  // kHangGap are one episode. The first kHangGrace of an episode are waited out; a hang that
  // outlasts them reloads the page once. A hang never counts toward the fallback.
  static constexpr std::chrono::seconds kHangGrace{30};
  static constexpr std::chrono::seconds kHangGap{15};

  FailAct failed(int kind, clock::time_point now);

  // From the moment the session may end (the system ends the browser at log-off) until the end
  // is called off, the browser's exit is the session's doing: nothing is made again. Calling the
  // end off answers whether such an exit was left alone meanwhile: the view is closed then, and
  // is to be made again now.
  bool sessionEnding(bool ending);

 private:
  FailAct unresponsive(clock::time_point now);

  std::deque<clock::time_point> recent_;  // exits within the last kWindow
  struct Hang {
    clock::time_point since, last;
    bool reloaded = false;
  };
  std::optional<Hang> hang_;  // the episode under way
  bool sessionEnding_ = false, exitLeftAlone_ = false;
};

}  // namespace bh
