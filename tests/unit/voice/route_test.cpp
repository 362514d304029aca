#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "voice/decimal.h"
#include "voice/route.h"

namespace bh {
namespace {

// The route with operations that record every call it makes, in order.
struct recordingRoute final : voiceRoute {
  explicit recordingRoute(keyShared& keys) : voiceRoute(keys) {}
  bool gameFound = false;
  std::vector<std::string> calls;

  void duckSet(bool on, std::int64_t pct) override {
    calls.push_back("duck " + std::to_string(on) + " " + std::to_string(pct));
  }
  void duckStop() override { calls.push_back("duck stop"); }
  bool gameFront() override {
    calls.push_back("front");
    return gameFound;
  }
  void launchKeyMonitor() override { calls.push_back("monitor"); }
};

struct routed {
  bool taken;
  std::vector<std::string> calls, posts;
};

routed route(std::string_view text, recordingRoute& rec) {
  std::vector<std::string> posts;
  rec.calls.clear();
  bool taken = rec.take(std::string(text), [&](std::string t) { posts.push_back(std::move(t)); });
  return {taken, rec.calls, posts};
}

using strings = std::vector<std::string>;

TEST(VoiceRouting, HandsEachRequestToItsOperation) {
  struct Case {
    std::string text;
    strings calls, posts;
  };
  const Case cases[] = {
      {"duck:30", {"duck 1 30"}, {}},
      {"game-front", {"front"}, {"game-front:0"}},
      {"key-cancel", {}, {}},  // with no capture under way: nothing happens, nothing is sent
  };
  keyShared keys;
  recordingRoute ops(keys);
  for (const auto& c : cases) {
    auto r = route(c.text, ops);
    EXPECT_TRUE(r.taken) << c.text;
    EXPECT_EQ(r.calls, c.calls) << c.text;
    EXPECT_EQ(r.posts, c.posts) << c.text;
  }
}

TEST(VoiceRouting, DropsEverythingElse) {
  keyShared keys;
  recordingRoute ops(keys);
  // The greeting and the overlay's messages are routed elsewhere.
  for (std::string_view text : {"keys-hello", "ov:a", "ov2:{}", "ov-av:", "ov-note:x", "KEYS-HELLO", "game-front ",
                                "Game-front", "game-front:1", "key-capture ", "key-cancel\n", "duck", "DUCK:30", "keys",
                                "max", "steam-lo?", "install:{}", ""}) {
    auto r = route(text, ops);
    EXPECT_FALSE(r.taken) << text;
    EXPECT_TRUE(r.calls.empty()) << text;
    EXPECT_TRUE(r.posts.empty()) << text;
  }
}

TEST(VoiceRouting, AGonePageEndsDuckingKeysAndCapture) {
  keyShared keys;
  recordingRoute ops(keys);
  route("keys:65,66", ops);
  route("key-capture", ops);
  ops.calls.clear();
  ops.pageGone();
  EXPECT_EQ(ops.calls, strings{"duck 0 0"});
  keySlots slots;
  bool capture = true;
  keys.snapshot(slots, capture);
  EXPECT_EQ(slots, keySlots{});
  EXPECT_FALSE(capture);
  ops.calls.clear();
  ops.sessionEnd();
  EXPECT_EQ(ops.calls, strings{"duck stop"});
}

TEST(VoiceRouting, GameFrontAnswersWhetherAGameWindowWasFound) {
  keyShared keys;
  recordingRoute ops(keys);
  ops.gameFound = true;
  EXPECT_EQ(route("game-front", ops).posts, strings{"game-front:1"});
  ops.gameFound = false;
  EXPECT_EQ(route("game-front", ops).posts, strings{"game-front:0"});
}

TEST(VoiceRouting, DuckNumbers) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  const std::pair<std::string, std::string> cases[] = {
      {"30", "duck 1 30"},   {"0", "duck 0 0"},     {"abc", "duck 0 0"},  {"", "duck 0 0"},
      {"-5", "duck 0 -5"},   {"101", "duck 1 101"}, {" 30", "duck 0 0"},  {"30x", "duck 0 0"},
      {"+30", "duck 1 30"},  {"99999999999999999999", "duck 1 " + std::to_string(max)},
      {"-99999999999999999999", "duck 0 " + std::to_string(std::numeric_limits<std::int64_t>::min())},
  };
  keyShared keys;
  recordingRoute ops(keys);
  for (const auto& [payload, call] : cases) EXPECT_EQ(route("duck:" + payload, ops).calls, strings{call}) << payload;
}

TEST(VoiceRouting, KeyRequestsBindCaptureAndStartOneMonitor) {
  keyShared keys;
  recordingRoute ops(keys);
  EXPECT_EQ(route("keys:65,,abc,300,2,160", ops).calls, strings{"monitor"});
  keySlots slots;
  bool capture = true;
  keys.snapshot(slots, capture);
  EXPECT_EQ(slots, (keySlots{65, 0, 0, 0, 0, 160}));
  EXPECT_FALSE(capture);

  auto again = route("keys:", ops);  // unbinds all; no second monitor
  EXPECT_TRUE(again.taken);
  EXPECT_TRUE(again.calls.empty());
  EXPECT_TRUE(again.posts.empty());
  EXPECT_TRUE(route("key-capture", ops).calls.empty());
  keys.snapshot(slots, capture);
  EXPECT_EQ(slots, keySlots{});
  EXPECT_TRUE(capture);
  route("key-cancel", ops);
  keys.snapshot(slots, capture);
  EXPECT_FALSE(capture);
}

TEST(VoiceRouting, CaptureAloneStartsTheMonitor) {
  keyShared keys;
  recordingRoute ops(keys);
  EXPECT_EQ(route("key-capture", ops).calls, strings{"monitor"});
}

TEST(Decimal, SignedDigitsOnly) {
  EXPECT_EQ(parseDecimal("0"), 0);
  EXPECT_EQ(parseDecimal("-0"), 0);
  EXPECT_EQ(parseDecimal("+007"), 7);
  EXPECT_EQ(parseDecimal("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parseDecimal("9223372036854775808"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parseDecimal("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parseDecimal("-9223372036854775809"), std::numeric_limits<std::int64_t>::min());
  for (std::string_view bad : {"", "+", "-", "1 ", " 1", "1e3", "0x10", "--1", "1-"}) EXPECT_EQ(parseDecimal(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace bh
