#pragma once
// The overlay records shared between the page's thread, the picture tasks and the overlay thread,
// under the overlay lock, and the operations of the four page messages over them. The platform
// side supplies how the overlay thread is started, how it is asked to repaint and the clock.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/state.h"

namespace bh {

// A circular participant picture. Shared ownership: the cache holds one reference and every paint
// that copied the cache holds another, so a replaced picture is released (by the deleter the
// platform gave it) only after the last paint that draws it has finished.
using ovPic = std::shared_ptr<const void>;

// One entry of the avatar cache.
struct ovAvImg {
  int64_t ver = 0;  // the version that came with the picture; stored, nothing reads it
  ovPic bmp;
};
using ovAvatars = std::map<std::string, ovAvImg, std::less<>>;

using ovClock = std::chrono::steady_clock;

// What one paint works from, taken under the lock. The state and the picture table are never
// changed once published (a change publishes new ones), so a paint shares them instead of
// copying them.
struct ovInputs {
  std::shared_ptr<const ovState> state;
  std::string noteTitle, noteText;
  bool noteShowing = false;
  std::shared_ptr<const ovAvatars> avatars;
};

// What a paint drew from, kept to tell whether newer inputs would draw the same picture: the
// state, the note, and for each participant the picture it showed (watched, not kept alive, so
// that a replaced picture is still released).
struct ovDrawn {
  std::shared_ptr<const ovState> state;
  bool noteShowing = false;
  std::string noteTitle, noteText;
  std::vector<std::weak_ptr<const void>> pictures;
};
ovDrawn ovDrawnOf(const ovInputs& in);
bool ovSameDrawing(const ovDrawn& drawn, const ovInputs& in);

inline constexpr auto kNoteShows = std::chrono::seconds(6);
// Pictures kept: the page sends each member's picture once, so a picture dropped is initials for
// the rest of the evening. A kept picture is 96 x 96 x 4 bytes, so this many take about 18 MB;
// past them the least recently used go.
inline constexpr std::size_t kMaxPictures = 512;
// The payload bytes the waiting picture messages may hold together: a join burst of a large
// channel is decoded, not dropped.
inline constexpr std::size_t kMaxWaitingBytes = 32u << 20;

// Picture messages waiting for the one worker that decodes them, one per id: a newer message for
// an id replaces a waiting older one, and past kMaxWaitingBytes the oldest waiting ones are
// dropped (one always stays).
class ovPictureQueue {
 public:
  // True when no worker is running and the caller is to start one, which then takes messages
  // until take() answers nothing.
  bool push(std::string id, std::string payload);
  std::optional<std::string> take();
  // The worker that push() asked for could not be started.
  void noWorker();
  std::size_t waiting();

 private:
  std::mutex mu_;
  std::deque<std::pair<std::string, std::string>> queue_;
  std::size_t bytes_ = 0;  // the payloads waiting in queue_
  bool running_ = false;
};
// The id of a picture message (its text before the first "|"); empty when it has none.
std::string_view ovPictureId(std::string_view payload);

class ovShared {
 public:
  struct Hooks {
    std::function<void()> start;                 // ovStart: the overlay thread, once
    std::function<void()> kick;                  // ovKick: ask for a repaint
    std::function<void()> kickAfterNote;         // one more kick 6.2 s from now
    std::function<ovClock::time_point()> now;
  };
  explicit ovShared(Hooks hooks) : hooks_(std::move(hooks)) {}

  // "ov:" and "ov2:" (a payload that does not decode changes nothing).
  void setLines(std::string_view payload) { ovApply(ovLineState(payload)); }
  void setJson(std::string_view payload);
  // Installs a state; an empty one starts nothing while the overlay has never been needed.
  void ovApply(ovState st);
  // "ov-av:": make turns the image bytes into a picture (null when it cannot). Picture messages
  // come one at a time, from the picture worker.
  void avatar(std::string_view payload, const std::function<ovPic(const std::string& bytes)>& make);
  void note(std::string_view payload);
  // Empties the participant list when the overlay window exists.
  void hide();

  void setWindow(uintptr_t window);
  uintptr_t window();
  ovInputs copy();

 private:
  void publish(std::shared_ptr<const ovState> st);
  void touch(const ovState& st);

  Hooks hooks_;
  // Writers read, change and publish the records in turn; a paint never waits for this one.
  std::mutex writers_;
  std::mutex mu_;  // the overlay lock: held only to swap or take the records below
  std::shared_ptr<const ovState> state_ = std::make_shared<const ovState>();
  std::shared_ptr<const ovNoteMsg> note_;  // its title and text
  ovClock::time_point noteUntil_{};
  uintptr_t window_ = 0;
  std::shared_ptr<const ovAvatars> avatars_ = std::make_shared<const ovAvatars>();
  // When each cached picture was last stored or named by a state (writers_ guards it).
  std::map<std::string, uint64_t, std::less<>> lastUse_;
  uint64_t useClock_ = 0;
};

}  // namespace bh
