#pragma once
// The texts waiting for the page: any thread appends, the window thread takes them all at once.
// The lock is held only to append or to swap the list out, never while the runtime is called.
// Each text belongs to the document that was on top when it was queued (the answer of a task
// that document started, a key it asked to hear): once another document has committed, the text
// is dropped rather than handed to a page that never asked for it.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace bh {

class PostQueue {
 public:
  void push(std::string text);
  // A new top document committed: what is still queued was meant for the one before.
  void documentChanged();
  // The texts for the current document, in order; any older ones are dropped. Texts queued
  // before the first document wait for it.
  std::vector<std::string> take();

 private:
  std::mutex mu_;
  uint64_t document_ = 0;
  std::vector<std::pair<std::string, uint64_t>> pending_;
};

}  // namespace bh
