#include "host/queue.h"

#include <utility>

namespace bh {

void PostQueue::push(std::string text) {
  std::lock_guard lock(mu_);
  pending_.push_back(std::move(text));
}

std::vector<std::string> PostQueue::take() {
  std::lock_guard lock(mu_);
  return std::exchange(pending_, {});
}

}  // namespace bh
