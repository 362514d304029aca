#include "voice/route.h"

#include "voice/ducking.h"

namespace bh {

namespace {

bool takePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

bool routeVoice(std::string_view text, keyShared& keys, const voiceOps& ops, const postFn& post) {
  const auto& launch = ops.launchKeyMonitor;
  std::string_view payload = text;
  if (text == "keys-hello") {
    post("keys-ok");
    post(std::string(voiceFeatures));
    if (ops.overlayFullscreenHidden()) post("ov-fs:1");
  } else if (takePrefix(payload, "duck:")) {
    // Not a number reads as 0, a stop; the worker also treats anything above 100 as a stop.
    duckReq r = duckRequestOf(payload);
    ops.duckSet(r.on, r.pct);
  } else if (takePrefix(payload, "ov:")) {
    ops.overlaySet(std::string(payload));
  } else if (takePrefix(payload, "ov2:")) {
    ops.overlaySet2(std::string(payload));
  } else if (takePrefix(payload, "ov-av:")) {
    ops.overlayAvatar(std::string(payload));
  } else if (text == "game-front") {
    post(ops.gameFront() ? "game-front:1" : "game-front:0");
  } else if (takePrefix(payload, "ov-note:")) {
    ops.overlayNote(std::string(payload));
  } else if (takePrefix(payload, "keys:")) {
    keysRequest(keys, payload, launch);
  } else if (text == "key-capture") {
    keyCaptureRequest(keys, launch);
  } else if (text == "key-cancel") {
    keyCancelRequest(keys);
  } else {
    return false;
  }
  return true;
}

}  // namespace bh
