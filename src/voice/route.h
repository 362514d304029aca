#pragma once
// Routing of the voice page's feature and overlay requests. The operations it hands work to are
// function values in voiceOps: the program fills them with the overlay, the ducking worker, the
// game focus and the key monitor, and tests with recorders.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "voice/keys.h"

namespace bh {

struct voiceOps {
  std::function<bool()> overlayFullscreenHidden;
  std::function<void(bool on, std::int64_t pct)> duckSet;
  std::function<void(const std::string& payload)> overlaySet;
  std::function<void(const std::string& payload)> overlaySet2;
  std::function<void(const std::string& payload)> overlayAvatar;
  std::function<bool()> gameFront;
  std::function<void(const std::string& payload)> overlayNote;
  std::function<void()> launchKeyMonitor;  // starts the monitor task; called once per process
};

// The answer to "keys-hello": what this host offers the page.
inline constexpr std::string_view voiceFeatures = "feat:keys6,duck,overlay,ovnote,steamlo,ov2,ovfs,gamefront,keyblocked";

// Handles one page message when it is one of the voice-feature or overlay requests; false when it
// is not (the caller routes it on). Matching is exact and case-sensitive; payloads pass unchanged.
bool routeVoice(std::string_view text, keyShared& keys, const voiceOps& ops, const postFn& post);

}  // namespace bh
