// The voice page's feature and overlay requests, routed to this process's helpers.
#include "host/host.h"
#include "overlay/overlay.h"
#include "voice/duck.h"
#include "voice/game.h"
#include "voice/hotkeys.h"
#include "voice/voice_win.h"

namespace bh {

namespace {

class processVoiceOps : public voiceOps {
 public:
  bool overlayFullscreenHidden() override { return bh::overlayFullscreenHidden(); }
  void duckSet(bool on, std::int64_t pct) override { bh::duckSet(on, pct); }
  void overlaySet(const std::string& p) override { bh::overlaySet(p); }
  void overlaySet2(const std::string& p) override { bh::overlaySet2(p); }
  void overlayAvatar(const std::string& p) override { bh::overlayAvatar(p); }
  bool gameFront() override { return bh::gameFront(); }
  void overlayNote(const std::string& p) override { bh::overlayNote(p); }
  void launchKeyMonitor() override { hkLaunch(); }  // the routing has claimed the one start
};

}  // namespace

voiceOps& winVoiceOps() {
  static processVoiceOps ops;
  return ops;
}

bool hotkeyMessage(const std::string& text) {
  return routeVoice(text, hkShared(), winVoiceOps(), [](std::string answer) { post(answer); });
}

}  // namespace bh
