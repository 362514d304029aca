/*
 * Stamps each text with the document number current when it is pushed, and take returns only those
 * whose stamp still matches.
 */
#include "host/queue.h"

namespace bh {

void PostQueue::push(std::string text) {
  std::lock_guard lock(mu_);
  pending_.emplace_back(std::move(text), document_);
}

void PostQueue::documentChanged() {
  std::lock_guard lock(mu_);
  // Texts from before any document are the first document's.
  if (document_ == 0)
    for (auto& p : pending_) p.second = 1;
  // The first commit makes this 1, matching the texts restamped above; later commits leave older
  // stamps behind.
  ++document_;
}

std::vector<std::string> PostQueue::take() {
  std::vector<std::pair<std::string, uint64_t>> all;
  uint64_t current;
  {
    std::lock_guard lock(mu_);
    all = std::exchange(pending_, {});
    current = document_;
  }
  std::vector<std::string> out;
  for (auto& [text, document] : all)
    if (document == current) out.push_back(std::move(text));
  return out;
}

}  // namespace bh
