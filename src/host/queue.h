#pragma once
// The texts waiting for the page: any thread appends, the window thread takes them all at once.
// The lock is held only to append or to swap the list out, never while the runtime is called.
#include <mutex>
#include <string>
#include <vector>

namespace bh {

class PostQueue {
 public:
  void push(std::string text);
  std::vector<std::string> take();

 private:
  std::mutex mu_;
  std::vector<std::string> pending_;
};

}  // namespace bh
