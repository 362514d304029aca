/*
 * Turns a page message's prefix into a call on the matching overlay operation, and tells a newly
 * greeted page if the overlay is currently hidden.
 */
#include "overlay/route.h"

namespace bh {

void overlayRoute::greet(const postFn& post) {
  if (fullscreenHidden()) post("ov-fs:1");
}

bool overlayRoute::take(const std::string& text, const postFn&) {
  std::string_view rest = text;
  auto after = [&rest](std::string_view prefix) {
    // A failed match leaves rest whole, so the next prefix is tested against the full text.
    if (!rest.starts_with(prefix)) return false;
    rest.remove_prefix(prefix.size());
    return true;
  };
  if (after("ov:")) {
    set(std::string(rest));
  } else if (after("ov2:")) {
    set2(std::string(rest));
  } else if (after("ov-av:")) {
    avatar(std::string(rest));
  } else if (after("ov-note:")) {
    note(std::string(rest));
  } else {
    return false;
  }
  return true;
}

}  // namespace bh
