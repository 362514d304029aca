#pragma once
// The overlay records shared between the page's thread, the picture tasks and the overlay thread,
// under the overlay lock, and the operations of the four page messages over them. The platform
// side supplies how the overlay thread is started, how it is asked to repaint and the clock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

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

// What one paint works from: copies taken under the lock.
struct ovInputs {
  ovState state;
  std::string noteTitle, noteText;
  bool noteShowing = false;
  ovAvatars avatars;
};

inline constexpr auto kNoteShows = std::chrono::seconds(6);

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
  // "ov-av:": make turns the image bytes into a picture (null when it cannot).
  void avatar(std::string_view payload, const std::function<ovPic(const std::string& bytes)>& make);
  void note(std::string_view payload);
  // Empties the participant list when the overlay window exists.
  void hide();

  void setWindow(uintptr_t window);
  uintptr_t window();
  ovInputs copy();

 private:
  Hooks hooks_;
  std::mutex mu_;  // the overlay lock
  ovState state_;
  std::string noteTitle_, noteText_;
  ovClock::time_point noteUntil_{};
  uintptr_t window_ = 0;
  ovAvatars avatars_;
};

}  // namespace bh
