#pragma once
// The texts the Steam switch posts, caught from whichever thread posts them. Header-only, so the
// native tests and the ones under Wine collect answers the same way.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "steam/steamlo.h"
#include "steam/steamlo_testing.h"

namespace bh {

class Answers {
 public:
  Post post() {
    return [this](std::string s) {
      std::lock_guard lock(mu_);
      got_.push_back(std::move(s));
      cv_.notify_all();
    };
  }
  // The answers once there are at least n, or those that came within the limit.
  std::vector<std::string> waitFor(std::size_t n, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, limit, [&] { return got_.size() >= n; });
    return got_;
  }
  // The answers so far, for a caller whose posts all came on its own thread.
  std::vector<std::string> got() {
    std::lock_guard lock(mu_);
    return got_;
  }
  void clear() {
    std::lock_guard lock(mu_);
    got_.clear();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> got_;
};

// Waits up to `limit` for a run started by steamRequest to end. The run's end has no event of its
// own outside the switch, so this looks at its busy flag every millisecond.
inline bool waitSteamIdle(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (steamLOBusy()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace bh
