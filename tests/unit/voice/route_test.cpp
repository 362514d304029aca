/*
 * Feeds request texts to routeVoice and compares three results: whether the text was taken, which
 * operations ran in what order, and which replies were posted. The operations are fakes that only
 * write down their calls, so no overlay, game window or key monitor is touched. Key bindings and
 * capture state live in a keyShared that the caller passes in, so requests sharing one build on
 * each other. The last test checks parseDecimal directly.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "voice/decimal.h"
#include "voice/route.h"

namespace bh {
namespace {

// Operations that record every call the routing makes, in order.
struct recordingOps {
  bool fullscreen = false;
  bool gameFound = false;
  std::vector<std::string> calls;

  // The returned functions point back at this object, so it must outlive them and stay where it
  // is. fullscreen and gameFound are read when a function is called, not when the table is built.
  voiceOps ops() {
    auto rec = [this](std::string tag) {
      // The tag is copied because the parameter is gone once rec returns. The brackets keep an
      // empty or space-padded payload visible, as in "av[]" or "ov[ a,b ]".
      return [this, tag](const std::string& p) { calls.push_back(tag + "[" + p + "]"); };
    };
    return {
        .overlayFullscreenHidden = [this] { return fullscreen; },
        .duckSet = [this](bool on, std::int64_t pct) { calls.push_back("duck " + std::to_string(on) + " " + std::to_string(pct)); },
        .overlaySet = rec("ov"),
        .overlaySet2 = rec("ov2"),
        .overlayAvatar = rec("av"),
        .gameFront =
            [this] {
              calls.push_back("front");
              return gameFound;
            },
        .overlayNote = rec("note"),
        .launchKeyMonitor = [this] { calls.push_back("monitor"); },
    };
  }
};

struct routed {
  bool taken;
  std::vector<std::string> calls, posts;
};

// Clears the earlier calls first, so each result covers a single request, while whatever keys
// holds carries over to the next one.
routed route(std::string_view text, keyShared& keys, recordingOps& rec) {
  std::vector<std::string> posts;
  rec.calls.clear();
  bool taken = routeVoice(text, keys, rec.ops(), [&](std::string t) { posts.push_back(std::move(t)); });
  return {taken, rec.calls, posts};
}

using strings = std::vector<std::string>;

TEST(VoiceRouting, HandsEachRequestToItsOperation) {
  struct Case {
    std::string text;
    strings calls, posts;
  };
  const std::string feat = "feat:keys6,duck,overlay,ovnote,steamlo,ov2,ovfs,gamefront,keyblocked";
  const Case cases[] = {
      {"keys-hello", {}, {"keys-ok", feat}},
      {"duck:30", {"duck 1 30"}, {}},
      {"ov: a,b ", {"ov[ a,b ]"}, {}},  // payloads pass unchanged
      {"ov2:{\"n\":1}", {"ov2[{\"n\":1}]"}, {}},
      {"ov-av:", {"av[]"}, {}},
      {"game-front", {"front"}, {"game-front:0"}},
      {"ov-note:hi:there", {"note[hi:there]"}, {}},
      {"key-cancel", {}, {}},  // with no capture under way: nothing happens, nothing is sent
  };
  keyShared keys;
  recordingOps ops;
  for (const auto& c : cases) {
    auto r = route(c.text, keys, ops);
    EXPECT_TRUE(r.taken) << c.text;
    EXPECT_EQ(r.calls, c.calls) << c.text;
    EXPECT_EQ(r.posts, c.posts) << c.text;
  }
}

// Near misses must have no effect at all: matching is exact in case and length, and a request that
// takes a payload needs its colon, so "duck" is refused where "duck:" is taken.
TEST(VoiceRouting, DropsEverythingElse) {
  keyShared keys;
  recordingOps ops;
  for (std::string_view text : {"KEYS-HELLO", "keys-hello ", "game-front ", "Game-front", "game-front:1", "key-capture ",
                                "key-cancel\n", "duck", "DUCK:30", "ov", "keys", "max", "steam-lo?", "install:{}", ""}) {
    auto r = route(text, keys, ops);
    EXPECT_FALSE(r.taken) << text;
    EXPECT_TRUE(r.calls.empty()) << text;
    EXPECT_TRUE(r.posts.empty()) << text;
  }
}

// The extra "ov-fs:1" comes last and only when the overlay is hidden; otherwise hello posts just
// the first two replies.
TEST(VoiceRouting, HelloReportsAFullScreenHiddenOverlay) {
  keyShared keys;
  recordingOps ops;
  ops.fullscreen = true;
  EXPECT_EQ(route("keys-hello", keys, ops).posts,
            (strings{"keys-ok", "feat:keys6,duck,overlay,ovnote,steamlo,ov2,ovfs,gamefront,keyblocked", "ov-fs:1"}));
}

TEST(VoiceRouting, GameFrontAnswersWhetherAGameWindowWasFound) {
  keyShared keys;
  recordingOps ops;
  ops.gameFound = true;
  EXPECT_EQ(route("game-front", keys, ops).posts, strings{"game-front:1"});
  ops.gameFound = false;
  EXPECT_EQ(route("game-front", keys, ops).posts, strings{"game-front:0"});
}

// The flag is 1 only for a number above zero, and 101 passes through uncapped. Unreadable text
// counts as 0, while numbers too large for 64 bits stop at the nearest limit.
TEST(VoiceRouting, DuckNumbers) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  const std::pair<std::string, std::string> cases[] = {
      {"30", "duck 1 30"},   {"0", "duck 0 0"},     {"abc", "duck 0 0"},  {"", "duck 0 0"},
      {"-5", "duck 0 -5"},   {"101", "duck 1 101"}, {" 30", "duck 0 0"},  {"30x", "duck 0 0"},
      {"+30", "duck 1 30"},  {"99999999999999999999", "duck 1 " + std::to_string(max)},
      {"-99999999999999999999", "duck 0 " + std::to_string(std::numeric_limits<std::int64_t>::min())},
  };
  keyShared keys;
  recordingOps ops;
  for (const auto& [payload, call] : cases) EXPECT_EQ(route("duck:" + payload, keys, ops).calls, strings{call}) << payload;
}

TEST(VoiceRouting, KeyRequestsBindCaptureAndStartOneMonitor) {
  keyShared keys;
  recordingOps ops;
  EXPECT_EQ(route("keys:65,,abc,300,2,160", keys, ops).calls, strings{"monitor"});
  keySlots slots;
  // Starts as true so that the false expected below must come from snapshot.
  bool capture = true;
  keys.snapshot(slots, capture);
  // Refused entries become 0 but keep their place, so 160 still lands in the sixth slot.
  EXPECT_EQ(slots, (keySlots{65, 0, 0, 0, 0, 160}));
  EXPECT_FALSE(capture);

  auto again = route("keys:", keys, ops);  // unbinds all; no second monitor
  EXPECT_TRUE(again.taken);
  EXPECT_TRUE(again.calls.empty());
  EXPECT_TRUE(again.posts.empty());
  EXPECT_TRUE(route("key-capture", keys, ops).calls.empty());
  keys.snapshot(slots, capture);
  EXPECT_EQ(slots, keySlots{});
  EXPECT_TRUE(capture);
  route("key-cancel", keys, ops);
  keys.snapshot(slots, capture);
  EXPECT_FALSE(capture);
}

TEST(VoiceRouting, CaptureAloneStartsTheMonitor) {
  keyShared keys;
  recordingOps ops;
  EXPECT_EQ(route("key-capture", keys, ops).calls, strings{"monitor"});
}

TEST(Decimal, SignedDigitsOnly) {
  EXPECT_EQ(parseDecimal("0"), 0);
  EXPECT_EQ(parseDecimal("-0"), 0);
  EXPECT_EQ(parseDecimal("+007"), 7);
  EXPECT_EQ(parseDecimal("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parseDecimal("9223372036854775808"), std::numeric_limits<std::int64_t>::max());
  // The lowest value is itself in range although its digits without the sign exceed the maximum by
  // one; the next line goes one further and stays at the limit.
  EXPECT_EQ(parseDecimal("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parseDecimal("-9223372036854775809"), std::numeric_limits<std::int64_t>::min());
  for (std::string_view bad : {"", "+", "-", "1 ", " 1", "1e3", "0x10", "--1", "1-"}) EXPECT_EQ(parseDecimal(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace bh
