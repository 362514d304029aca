#pragma once
// The launch-options switch's page messages, "steam-lo?" and "steam-lo-set" (steamRequest).
#include "host/routing.h"
#include "steam/steamlo.h"

namespace bh {

class steamRoute final : public FeatureRoute {
 public:
  // sys must live as long as the process: the switch's tasks use it.
  explicit steamRoute(steamSys& sys) : sys_(sys) {}

  static constexpr FeatureWord kWords[] = {{4, "steamlo"}};
  std::span<const FeatureWord> words() const override { return kWords; }
  void greet(const postFn&) override {}
  bool take(const std::string& text, const postFn& post) override { return steamRequest(text, sys_, post); }
  // A run under way finishes: Steam is not left shut down halfway through an edit.
  void pageGone() override {}
  void sessionEnd() override {}
  void deactivated(const postFn&) override {}

 private:
  steamSys& sys_;
};

}  // namespace bh
