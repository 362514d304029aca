// The overlay's page messages, bound to this process's overlay.
#include "overlay/overlay.h"
#include "overlay/route.h"

namespace bh {

namespace {

// Holds no state: each call goes straight to the process-wide overlay functions, so the routing in
// take() stays the same here.
struct winOverlayRoute final : overlayRoute {
  void set(const std::string& payload) override { overlaySet(payload); }
  void set2(const std::string& payload) override { overlaySet2(payload); }
  void avatar(const std::string& payload) override { overlayAvatar(payload); }
  void note(const std::string& payload) override { overlayNote(payload); }
  void hide() override { overlayHide(); }
  bool fullscreenHidden() override { return overlayFullscreenHidden(); }
};

}  // namespace

// The route is built on the first call and every caller gets that one object.
FeatureRoute& overlayPageRoute() {
  static winOverlayRoute route;
  return route;
}

}  // namespace bh
