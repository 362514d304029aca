#pragma once
// The voice helpers' page messages: "duck:", "game-front", "keys:", "key-capture" and
// "key-cancel". The routing is decided here; the ducking worker, the game focus and the key
// monitor are the pure members below, which the program binds to its own (hotkeys_win.cpp) and
// tests to recorders.
#include <cstdint>
#include <string>

#include "host/routing.h"
#include "voice/keys.h"

namespace bh {

class voiceRoute : public FeatureRoute {
 public:
  explicit voiceRoute(keyShared& keys) : keys_(keys) {}

  static constexpr FeatureWord kWords[] = {{0, "keys6"}, {1, "duck"}, {7, "gamefront"}, {8, "keyblocked"}};
  std::span<const FeatureWord> words() const final { return kWords; }
  void greet(const postFn&) final {}
  // Matching is exact and case-sensitive; payloads pass unchanged.
  bool take(const std::string& text, const postFn& post) final;
  // Ducking stops, the keys are unbound and capture ends.
  void pageGone() final;
  void sessionEnd() final { duckStop(); }
  // A key capture still waiting ends; the bound slots stay (keyDeactivated).
  void deactivated(const postFn& post) final { keyDeactivated(keys_, post); }

 protected:
  // Lowers other programs' audio by pct percent, or asks for their levels back (duck.h).
  virtual void duckSet(bool on, std::int64_t pct) = 0;
  // Puts every lowered level back and waits for it (duck.h).
  virtual void duckStop() = 0;
  // Brings the game window to the front; false when there is none (game.h).
  virtual bool gameFront() = 0;
  // Starts the monitor task; called once per process.
  virtual void launchKeyMonitor() = 0;

 private:
  keyShared& keys_;
};

}  // namespace bh
