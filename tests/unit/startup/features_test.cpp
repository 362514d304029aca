#include <gtest/gtest.h>

#include "overlay/route.h"
#include "steam/route.h"
#include "voice/route.h"

namespace bh {
namespace {

// Only the words of a feature.
struct wordsOf final : FeatureRoute {
  explicit wordsOf(std::span<const FeatureWord> w) : w(w) {}
  std::span<const FeatureWord> w;
  std::span<const FeatureWord> words() const override { return w; }
  void greet(const postFn&) override {}
  bool take(const std::string&, const postFn&) override { return false; }
  void pageGone() override {}
  void sessionEnd() override {}
  void deactivated(const postFn&) override {}
};

// Voice pages compare the answer to "keys-hello" as one text.
TEST(Features, TheProgramsFeatureListIsTheOneThePagesKnow) {
  wordsOf overlay(overlayRoute::kWords), voice(voiceRoute::kWords), steam(steamRoute::kWords);
  EXPECT_EQ(featureList({&overlay, &voice, &steam}), "feat:keys6,duck,overlay,ovnote,steamlo,ov2,ovfs,gamefront,keyblocked");
}

}  // namespace
}  // namespace bh
