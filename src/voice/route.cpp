/*
 * Matches a page message against the voice requests in turn and passes its payload on; a text that
 * matches none returns false and changes nothing.
 */
#include "voice/route.h"

#include "voice/ducking.h"

namespace bh {

namespace {

// Cuts only on a match, so a failed test leaves the payload whole for the next branch.
bool takePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

bool voiceRoute::take(const std::string& text, const postFn& post) {
  auto launch = [this] { launchKeyMonitor(); };
  std::string_view payload = text;
  if (takePrefix(payload, "duck:")) {
    // Not a number reads as 0, a stop; the worker also treats anything above 100 as a stop.
    duckReq r = duckRequestOf(payload);
    duckSet(r.on, r.pct);
  } else if (text == "game-front") {
    post(gameFront() ? "game-front:1" : "game-front:0");
  } else if (takePrefix(payload, "keys:")) {
    keysRequest(keys_, payload, launch);
  } else if (text == "key-capture") {
    keyCaptureRequest(keys_, launch);
  } else if (text == "key-cancel") {
    keyCancelRequest(keys_);
  } else {
    return false;
  }
  return true;
}

void voiceRoute::pageGone() {
  duckSet(false, 0);
  // Sets all slots to 0; a monitor already started keeps polling at its idle pace.
  keys_.bind({});
  keyCancelRequest(keys_);
}

}  // namespace bh
