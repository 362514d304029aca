// The voice page's feature and overlay requests, routed to this process's helpers.
#include "host/host.h"
#include "overlay/overlay.h"
#include "voice/duck.h"
#include "voice/game.h"
#include "voice/hotkeys.h"
#include "voice/voice_win.h"

namespace bh {

const voiceOps& winVoiceOps() {
  static const voiceOps ops{
      .overlayFullscreenHidden = overlayFullscreenHidden,
      .duckSet = duckSet,
      .overlaySet = overlaySet,
      .overlaySet2 = overlaySet2,
      .overlayAvatar = overlayAvatar,
      .gameFront = gameFront,
      .overlayNote = overlayNote,
      .launchKeyMonitor = hkLaunch,  // the routing has claimed the one start
  };
  return ops;
}

void voiceDeactivated() {
  keyDeactivated(hkShared(), [](std::string text) { post(text); });
}

void voiceReset() {
  duckSet(false, 0);
  hkShared().bind({});
  keyCancelRequest(hkShared());
  overlayHide();
}

bool hotkeyMessage(const std::string& text) {
  return routeVoice(text, hkShared(), winVoiceOps(), [](std::string answer) { post(answer); });
}

}  // namespace bh
