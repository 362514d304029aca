#pragma once
// The overlay's page messages: "ov:", "ov2:", "ov-av:" and "ov-note:", and "ov-fs:1" for a page
// that greets the host while a full-screen program hides the overlay. The routing is decided
// here; the overlay's own operations are the pure members below, which the program binds to the
// overlay (route_win.cpp) and tests to recorders.
#include <string>

#include "host/routing.h"

namespace bh {

class overlayRoute : public FeatureRoute {
 public:
  static constexpr FeatureWord kWords[] = {{2, "overlay"}, {3, "ovnote"}, {5, "ov2"}, {6, "ovfs"}};
  std::span<const FeatureWord> words() const final { return kWords; }
  void greet(const postFn& post) final;
  // Matching is exact and case-sensitive; payloads pass unchanged.
  bool take(const std::string& text, const postFn& post) final;
  void pageGone() final { hide(); }
  void sessionEnd() final { hide(); }
  void deactivated(const postFn&) final {}

 protected:
  virtual void set(const std::string& payload) = 0;     // "ov:" line form
  virtual void set2(const std::string& payload) = 0;    // "ov2:" JSON form
  virtual void avatar(const std::string& payload) = 0;  // "ov-av:"
  virtual void note(const std::string& payload) = 0;    // "ov-note:"
  // Empties the participant list.
  virtual void hide() = 0;
  // True while a full-screen program keeps the overlay hidden.
  virtual bool fullscreenHidden() = 0;
};

}  // namespace bh
