// The voice helpers' page messages, bound to this process's ducking worker, game focus and key
// monitor.
#include "voice/duck.h"
#include "voice/game.h"
#include "voice/hotkeys.h"
#include "voice/route.h"
#include "voice/voice_win.h"

namespace bh {

namespace {

struct winVoiceRoute final : voiceRoute {
  winVoiceRoute() : voiceRoute(hkShared()) {}
  void duckSet(bool on, std::int64_t pct) override { bh::duckSet(on, pct); }
  void duckStop() override { bh::duckStop(); }
  bool gameFront() override { return bh::gameFront(); }
  void launchKeyMonitor() override { hkLaunch(); }  // the routing has claimed the one start
};

}  // namespace

FeatureRoute& voicePageRoute() {
  static winVoiceRoute route;
  return route;
}

}  // namespace bh
