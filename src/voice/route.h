#pragma once
// Routing of the voice page's feature and overlay requests. The operations it hands work to come
// through voiceOps, so the routing runs against a recorder in tests; the program binds them to
// the overlay, the ducking worker, the game focus and the key monitor.
#include <cstdint>
#include <string>
#include <string_view>

#include "voice/keys.h"

namespace bh {

class voiceOps {
 public:
  virtual ~voiceOps() = default;
  virtual bool overlayFullscreenHidden() = 0;
  virtual void duckSet(bool on, std::int64_t pct) = 0;
  virtual void overlaySet(const std::string& payload) = 0;
  virtual void overlaySet2(const std::string& payload) = 0;
  virtual void overlayAvatar(const std::string& payload) = 0;
  virtual bool gameFront() = 0;
  virtual void overlayNote(const std::string& payload) = 0;
  virtual void launchKeyMonitor() = 0;  // starts the monitor task; called once per process
};

// The answer to "keys-hello": what this host offers the page.
inline constexpr std::string_view voiceFeatures = "feat:keys6,duck,overlay,ovnote,steamlo,ov2,ovfs,gamefront";

// Handles one page message when it is one of the voice-feature or overlay requests; false when it
// is not (the caller routes it on). Matching is exact and case-sensitive; payloads pass unchanged.
bool routeVoice(std::string_view text, keyShared& keys, voiceOps& ops, const postFn& post);

}  // namespace bh
