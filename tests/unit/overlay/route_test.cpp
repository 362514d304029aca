/*
 * Drives the overlay's message routing through a subclass that logs operations instead of drawing.
 * Text goes into take, whose result tells whether it was handled, and the log shows which
 * operation ran with what payload. Replies leave through a callback, so the tests collect them
 * separately from the operations.
 */
#include "overlay/route.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bh {
namespace {

using strings = std::vector<std::string>;

// The route with operations that record every call it makes, in order.
struct recordingRoute final : overlayRoute {
  bool fullscreen = false;
  strings calls;

  void set(const std::string& p) override { calls.push_back("ov[" + p + "]"); }
  void set2(const std::string& p) override { calls.push_back("ov2[" + p + "]"); }
  void avatar(const std::string& p) override { calls.push_back("av[" + p + "]"); }
  void note(const std::string& p) override { calls.push_back("note[" + p + "]"); }
  void hide() override { calls.push_back("hide"); }
  bool fullscreenHidden() override { return fullscreen; }
};

TEST(OverlayRouting, HandsEachMessageToItsOperation) {
  // Only the first colon separates: "ov-note:hi:there" gives note the payload "hi:there".
  const std::pair<std::string, std::string> cases[] = {
      {"ov: a,b ", "ov[ a,b ]"},  // payloads pass unchanged
      {"ov2:{\"n\":1}", "ov2[{\"n\":1}]"},
      {"ov-av:", "av[]"},
      {"ov-note:hi:there", "note[hi:there]"},
  };
  for (const auto& [text, call] : cases) {
    recordingRoute rec;
    strings posts;
    EXPECT_TRUE(rec.take(text, [&](std::string t) { posts.push_back(t); })) << text;
    // Comparing the whole list also catches a second, unwanted call.
    EXPECT_EQ(rec.calls, strings{call}) << text;
    EXPECT_TRUE(posts.empty()) << text;
  }
}

TEST(OverlayRouting, DropsEverythingElse) {
  // Names match exactly, including case and leading space, and need their colon; "ov-fs:1" is
  // refused here although greet sends it.
  for (const char* text : {"OV:a", "ov", "ov2", "ov-note", "Ov-av:x", " ov:a", "ov-fs:1", "keys-hello", "duck:30", ""}) {
    recordingRoute rec;
    EXPECT_FALSE(rec.take(text, [](std::string) { FAIL(); })) << text;
    EXPECT_TRUE(rec.calls.empty()) << text;
  }
}

TEST(OverlayRouting, GreetingReportsAFullScreenHiddenOverlay) {
  for (bool hidden : {false, true}) {
    recordingRoute rec;
    rec.fullscreen = hidden;
    strings posts;
    rec.greet([&](std::string t) { posts.push_back(t); });
    // A visible overlay posts nothing at all, not "ov-fs:0".
    EXPECT_EQ(posts, hidden ? strings{"ov-fs:1"} : strings{});
  }
}

TEST(OverlayRouting, AGonePageOrSessionEmptiesTheOverlay) {
  recordingRoute rec;
  rec.pageGone();
  rec.sessionEnd();
  // The extra parentheses keep the macro from splitting its argument at the comma.
  EXPECT_EQ(rec.calls, (strings{"hide", "hide"}));
}

}  // namespace
}  // namespace bh
