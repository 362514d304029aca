/*
 * Steps one link through its retries: armed expects a navigation, its start records the id, an
 * error page under that id yields a wait, and due expects the link again.
 */
#include "host/reopen.h"

#include <algorithm>
#include <utility>

namespace bh {

std::chrono::milliseconds reopenDelay(int attempt) {
  using std::chrono::seconds;
  if (attempt < 0) attempt = 0;
  if (attempt >= 4) return seconds(30);
  return seconds(2 << attempt);
}

void Reopening::armed(std::string link) {
  link_ = std::move(link);
  state_ = State::expecting;
  attempts_ = 0;
}

void Reopening::stop() {
  state_ = State::idle;
  link_.clear();
}

void Reopening::navigationStarting(std::string_view address, uint64_t id) {
  if (state_ == State::idle) return;
  if (state_ == State::expecting && address == link_) {
    navigation_ = id;
    state_ = State::loading;
    return;
  }
  // Reached by another address, and also by the same link starting again while loading or waiting.
  stop();
}

std::optional<std::chrono::milliseconds> Reopening::committed(uint64_t id, bool errorPage) {
  if (state_ == State::idle) return std::nullopt;
  if (state_ != State::loading || id != navigation_ || !errorPage) {
    stop();
    return std::nullopt;
  }
  state_ = State::waiting;
  auto wait = reopenDelay(attempts_);
  attempts_ = std::min(attempts_ + 1, 4);  // the wait stays at its longest from there on
  return wait;
}

std::optional<std::string> Reopening::due() {
  if (state_ != State::waiting) return std::nullopt;
  // Expecting must be set before the caller navigates, or that navigation's start would end the
  // tries.
  state_ = State::expecting;
  return link_;
}

}  // namespace bh
