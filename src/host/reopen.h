#pragma once
// The program starts with Windows, often before the network is up, and the launcher page then
// opens the last server by itself: that first navigation ends on the runtime's error page. The
// host tries that voice link again, further apart each time, until it loads or the user does
// anything else (navigates, goes back, opens another server, closes the window). Only the host
// navigates: no page can name what is tried or when.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bh {

// The wait before try number `attempt` (0 for the first after the failed open): 2, 4, 8 and
// 16 seconds, then every 30 seconds.
std::chrono::milliseconds reopenDelay(int attempt);

class Reopening {
 public:
  // The launcher's automatic open of `link`, which the host is about to navigate to.
  void armed(std::string link);
  // Anything the user did that leaves the server (another open, the window closing): no more tries.
  void stop();

  // A navigation of the top document starts (not a redirect hop). The host's own navigation to
  // the link is awaited; any other one is the user's (or the page's) doing and ends the tries.
  void navigationStarting(std::string_view address, uint64_t navigationId);
  // A document committed: the wait before the next try when the awaited navigation ended on an
  // error page; nothing otherwise (it loaded, or something else came first, and the tries end).
  std::optional<std::chrono::milliseconds> committed(uint64_t navigationId, bool errorPage);
  // The wait is over: the link to navigate to now, or nothing when the tries have ended.
  std::optional<std::string> due();

  // Waiting for the next try (the host's timer runs only then).
  bool waiting() const { return state_ == State::waiting; }

 private:
  enum class State { idle, expecting, loading, waiting };
  State state_ = State::idle;
  std::string link_;
  uint64_t navigation_ = 0;
  int attempts_ = 0;
};

}  // namespace bh
