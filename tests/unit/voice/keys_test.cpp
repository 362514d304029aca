#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "voice/keys.h"

namespace bh {
namespace {

TEST(KeyList, BindsValidCodesAndLeavesTheRestUnbound) {
  struct Case {
    const char* list;
    keySlots slots;
  };
  const Case cases[] = {
      {"65,,abc,300,2,160", {65, 0, 0, 0, 0, 160}},  // 160 binds although capture never yields it
      {"1,2,3,4,5,6,7", {0, 0, 3, 4, 5, 6}},
      {"", {0, 0, 0, 0, 0, 0}},
      {"65,,300,x", {65, 0, 0, 0, 0, 0}},
      {"254,255,+3,-3, 4,4 ", {254, 0, 3, 0, 0, 0}},  // no trimming
      {"99999999999999999999,65", {0, 65, 0, 0, 0, 0}},
      {",,,,,", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseKeyList(c.list), c.slots) << c.list;
}

// Keys held over spans of a simulated clock; sleeping advances the clock and runs what is due. The
// run ends once the clock reaches the end of the script (running).
class scriptedKeys : public keySource {
 public:
  explicit scriptedKeys(int endMs) : end_(endMs) {}

  void hold(int code, int from, int to = 1 << 30) { spans_[code].push_back({from, to}); }
  void at(int ms, std::function<void()> f) { actions_.emplace(ms, std::move(f)); }
  // Another program has the foreground from `from` to `to`.
  void away(int from, int to) { away_.push_back({from, to}); }

  bool down(int code) override {
    ++downCalls;
    for (auto [from, to] : spans_[code])
      if (now >= from && now < to) return true;
    return false;
  }
  std::string name(int code) override { return std::string("N").append(std::to_string(code)); }
  bool foregroundIsOurs() override {
    for (auto [from, to] : away_)
      if (now >= from && now < to) return false;
    return true;
  }
  void sleep(int ms) override {
    sleeps.push_back(ms);
    now += ms;
    runDue();
  }
  bool foregroundElevated() override { return elevated; }
  void tellKeysBlocked() override { told.push_back(now); }
  bool running() const { return now < end_; }
  void runDue() {
    while (!actions_.empty() && actions_.begin()->first <= now) {
      auto f = std::move(actions_.begin()->second);
      actions_.erase(actions_.begin());
      f();
    }
  }

  int now = 0;
  int downCalls = 0;
  bool elevated = false;   // an elevated window is in front
  std::vector<int> told;   // when the user was told the keys are blocked
  std::vector<int> sleeps;

 private:
  int end_;
  std::map<int, std::vector<std::pair<int, int>>> spans_;
  std::multimap<int, std::function<void()>> actions_;
  std::vector<std::pair<int, int>> away_;
};

struct sent {
  int ms;
  std::string text;
  bool operator==(const sent&) const = default;
};
std::ostream& operator<<(std::ostream& o, const sent& s) { return o << s.ms << " " << s.text; }

// Runs the monitor over the script and returns what it posted, with the simulated time.
std::vector<sent> monitor(keyShared& shared, scriptedKeys& keys) {
  std::vector<sent> out;
  keys.runDue();
  hkLoop(shared, keys, [&](std::string t) { out.push_back({keys.now, std::move(t)}); }, [&] { return keys.running(); });
  return out;
}

TEST(KeyMonitor, HoldSendsOnePressAndOneReleaseTriggersOnlyThePress) {
  keyShared shared;
  shared.bind({65, 66, 0, 0, 0, 0});
  scriptedKeys keys(2000);
  keys.hold(65, 103, 1103);  // held for a second
  keys.hold(66, 205, 1300);
  auto out = monitor(shared, keys);
  // Each change reaches the page at the next poll, at most one 10 ms interval later.
  EXPECT_EQ(out, (std::vector<sent>{{110, "key:ptt:1"}, {210, "key:mute"}, {1110, "key:ptt:0"}}));
  for (int ms : keys.sleeps) ASSERT_EQ(ms, hkBoundMs);
  EXPECT_EQ(keys.downCalls, 2 * static_cast<int>(keys.sleeps.size()));  // one read per bound slot
}

TEST(KeyMonitor, SameCodeInTwoSlotsReportsBoth) {
  keyShared shared;
  shared.bind({70, 70, 0, 70, 0, 0});
  scriptedKeys keys(500);
  keys.hold(70, 100, 200);
  EXPECT_EQ(monitor(shared, keys), (std::vector<sent>{{100, "key:ptt:1"},
                                                      {100, "key:mute"},
                                                      {100, "key:prio:1"},
                                                      {200, "key:ptt:0"},
                                                      {200, "key:prio:0"}}));
}

TEST(KeyMonitor, PreviousStateBelongsToTheSlot) {
  keyShared shared;
  shared.bind({65, 0, 0, 0, 0, 0});
  scriptedKeys keys(600);
  keys.hold(65, 0);  // held throughout; 66 never
  keys.at(100, [&] { shared.bind({66, 0, 0, 0, 0, 0}); });  // rebound while held: a release
  keys.at(200, [&] { shared.bind({65, 0, 0, 0, 0, 0}); });
  keys.at(300, [&] { shared.bind({}); });  // unbound while held: silently forgotten
  keys.at(420, [&] { shared.bind({65, 0, 0, 0, 0, 0}); });  // the poll after one idle interval
  EXPECT_EQ(monitor(shared, keys),
            (std::vector<sent>{{0, "key:ptt:1"}, {100, "key:ptt:0"}, {200, "key:ptt:1"}, {420, "key:ptt:1"}}));
}

// An elevated window in front hides the keys from the monitor. With a slot bound the page hears each
// change, and the user is told once per process; with none bound, nothing is said at all.
TEST(KeyMonitor, AnElevatedWindowInFrontIsReportedWhileAKeyIsBound) {
  struct Case {
    const char* what;
    keySlots slots;
    std::vector<sent> posted;
    std::vector<int> told;
  };
  const Case cases[] = {
      {"nothing bound", {}, {}, {}},
      {"push-to-talk bound",
       {65, 0, 0, 0, 0, 0},
       {{100, "key-blocked:1"}, {300, "key-blocked:0"}, {500, "key-blocked:1"}, {600, "key-blocked:0"}},
       {100}},
      {"a trigger bound", {0, 0, 0, 0, 66, 0}, {{100, "key-blocked:1"}, {300, "key-blocked:0"}, {500, "key-blocked:1"}, {600, "key-blocked:0"}}, {100}},
  };
  for (const Case& c : cases) {
    keyShared shared;
    shared.bind(c.slots);
    scriptedKeys keys(1000);
    for (auto [from, to] : {std::pair{100, 300}, std::pair{500, 600}}) {
      keys.at(from, [&] { keys.elevated = true; });
      keys.at(to, [&] { keys.elevated = false; });
    }
    EXPECT_EQ(monitor(shared, keys), c.posted) << c.what;
    EXPECT_EQ(keys.told, c.told) << c.what;
  }
}

TEST(KeyMonitor, UnbindingUnderAnElevatedWindowEndsTheBlock) {
  keyShared shared;
  shared.bind({65, 0, 0, 0, 0, 0});
  scriptedKeys keys(1000);
  keys.elevated = true;
  keys.at(200, [&] { shared.bind({}); });
  keys.at(400, [&] { shared.bind({65, 0, 0, 0, 0, 0}); });
  EXPECT_EQ(monitor(shared, keys), (std::vector<sent>{{0, "key-blocked:1"}, {200, "key-blocked:0"}, {440, "key-blocked:1"}}));  // the poll after two idle intervals
  EXPECT_EQ(keys.told, std::vector<int>{0});
}

TEST(KeyMonitor, PollIntervalsFollowTheMode) {
  keyShared shared;
  scriptedKeys keys(1000);
  keys.at(240, [&] { shared.bind({65, 0, 0, 0, 0, 0}); });
  keys.at(300, [&] { shared.setCapture(true); });
  keys.at(360, [&] { shared.setCapture(false); });
  keys.at(400, [&] { shared.bind({}); });
  monitor(shared, keys);
  std::vector<int> expected = {120, 120};         // nothing bound
  expected.insert(expected.end(), 6, hkBoundMs);  // 240..300
  expected.insert(expected.end(), 4, hkCaptureMs);  // 300..360
  expected.insert(expected.end(), 4, hkBoundMs);    // 360..400
  while (expected.size() < keys.sleeps.size()) expected.push_back(hkIdleMs);
  EXPECT_EQ(keys.sleeps, expected);
}

TEST(KeyCapture, KeysHeldAtItsStartWaitForANewPress) {
  keyShared shared;
  scriptedKeys keys(1500);
  keys.hold(65, 0, 300);
  keys.hold(65, 350, 1400);
  keys.hold(66, 0, 1400);
  keys.at(50, [&] { shared.setCapture(true); });
  keys.at(500, [&] { shared.setCapture(true); });  // 65 and 66 both held again at this start
  keys.hold(67, 800, 900);
  auto out = monitor(shared, keys);
  // First capture: 65 only after its release and new press; second: neither held key, then 67.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].text, "key-cap:65:N65");
  EXPECT_GE(out[0].ms, 350);
  EXPECT_LE(out[0].ms, 350 + hkCaptureMs);
  EXPECT_EQ(out[1].text, "key-cap:67:N67");
  EXPECT_GE(out[1].ms, 800);
  EXPECT_LE(out[1].ms, 800 + hkCaptureMs);
  keySlots slots;
  bool capture = true;
  shared.snapshot(slots, capture);
  EXPECT_FALSE(capture);  // a capture ends it
}

TEST(KeyCapture, FirstPollReadsABaselineThenScansWithoutSidedModifiers) {
  keyShared shared;
  shared.setCapture(true);
  scriptedKeys keys(20);  // two polls
  monitor(shared, keys);
  EXPECT_EQ(keys.downCalls, (252 + 246) + 246);
}

TEST(KeyCapture, EscapeCancelsAndShiftIsReportedGenerically) {
  keyShared shared;
  shared.bind({65, 0, 0, 0, 0, 0});
  scriptedKeys keys(1000);
  keys.at(10, [&] { shared.setCapture(true); });
  keys.hold(160, 100, 150);  // left Shift alone is never captured
  keys.hold(160, 200, 260);  // with it Windows reports the generic Shift as down too
  keys.hold(16, 200, 260);
  keys.at(300, [&] { shared.setCapture(true); });
  keys.hold(27, 400, 450);
  keys.hold(65, 500, 600);  // after Escape: a slot poll again
  auto out = monitor(shared, keys);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].text, "key-cap:16:N16");
  EXPECT_EQ(out[1].text, "key-cap:0:");
  EXPECT_EQ(out[2], (sent{500, "key:ptt:1"}));
  EXPECT_EQ(out[3], (sent{600, "key:ptt:0"}));
}

TEST(KeyCapture, HoldKeysKeepTheirStateUntilCaptureEnds) {
  keyShared shared;
  shared.bind({65, 0, 0, 0, 0, 0});
  scriptedKeys keys(600);
  keys.hold(65, 0, 200);
  keys.at(50, [&] { shared.setCapture(true); });
  keys.at(290, [&] { shared.setCapture(false); });  // key-cancel
  EXPECT_EQ(monitor(shared, keys), (std::vector<sent>{{0, "key:ptt:1"}, {290, "key:ptt:0"}}));
}

// Capture reports a key only while the main window is the foreground window: whatever is typed
// into another program is never reported, whether it was pressed there or held from before.
TEST(KeyCapture, OnlyKeysTypedIntoOurWindow) {
  struct Case {
    const char* name;
    bool ours;       // our window is in front when the key goes down
    bool heldFirst;  // the key is already held when capture starts
    std::vector<std::string> want;
  } cases[] = {
      {"ours, new key", true, false, {"key-cap:65:N65"}},
      {"ours, already held", true, true, {}},
      {"not ours, new key", false, false, {}},
      {"not ours, already held", false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keyShared shared;
    scriptedKeys keys(1000);
    keys.at(100, [&] { shared.setCapture(true); });
    if (!c.ours) keys.away(0, 600);
    keys.hold(65, c.heldFirst ? 0 : 300, 800);  // still held when our window is back at 600
    std::vector<std::string> got;
    for (const sent& s : monitor(shared, keys)) got.push_back(s.text);
    EXPECT_EQ(got, c.want);
  }
  // Typed elsewhere and released there, then a key in our window: only that one.
  keyShared shared;
  scriptedKeys keys(1000);
  keys.at(0, [&] { shared.setCapture(true); });
  keys.away(100, 500);
  for (int code = 65; code < 75; ++code) keys.hold(code, 110 + code, 150 + code);
  keys.hold(80, 700, 750);
  auto out = monitor(shared, keys);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, "key-cap:80:N80");
}

TEST(KeyCapture, LosingActivationCancelsAWaitingCaptureOnly) {
  keyShared shared;
  std::vector<std::string> out;
  auto post = [&](std::string t) { out.push_back(std::move(t)); };
  shared.bind({65, 0, 0, 0, 0, 0});
  keyDeactivated(shared, post);
  EXPECT_TRUE(out.empty());  // nothing waiting: nothing to say
  shared.setCapture(true);
  keyDeactivated(shared, post);
  EXPECT_EQ(out, std::vector<std::string>{"key-cap:0:"});
  keySlots slots;
  bool capture = true;
  shared.snapshot(slots, capture);
  EXPECT_FALSE(capture);
  EXPECT_EQ(slots[0], 65);  // push-to-talk stays bound
}

TEST(KeyRequests, StartOneMonitorOnly) {
  keyShared shared;
  int launched = 0;
  auto launch = [&] { ++launched; };
  keyCancelRequest(shared);  // does not start it
  EXPECT_EQ(launched, 0);
  keysRequest(shared, "", launch);  // unbinds all and still starts it
  keysRequest(shared, "65", launch);
  keyCaptureRequest(shared, launch);
  EXPECT_EQ(launched, 1);
  keySlots slots;
  bool capture = false;
  shared.snapshot(slots, capture);
  EXPECT_EQ(slots, (keySlots{65, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(capture);
  keyCancelRequest(shared);
  shared.snapshot(slots, capture);
  EXPECT_FALSE(capture);
}

TEST(KeyNames, FixedPartsOfTheName) {
  EXPECT_EQ(mouseKeyName(4), "Mouse 3");
  EXPECT_EQ(mouseKeyName(5), "Mouse 4");
  EXPECT_EQ(mouseKeyName(6), "Mouse 5");
  EXPECT_EQ(mouseKeyName(3), "");
  EXPECT_EQ(unnamedKey(7), "#7");
  for (int code : {33, 37, 40, 45, 46, 91, 92, 111, 144, 163, 165}) EXPECT_TRUE(extendedKey(code)) << code;
  for (int code : {32, 41, 44, 65, 100, 110, 160, 162, 164}) EXPECT_FALSE(extendedKey(code)) << code;
}

}  // namespace
}  // namespace bh
