#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "voice/ducking.h"

namespace bh {
namespace {

using namespace std::chrono_literals;
using time_point = std::chrono::steady_clock::time_point;

// What is waiting in the queue, without waiting: a deadline long passed.
std::optional<duckReq> waiting(duckQueue& q) { return q.popUntil(time_point{}); }

// Simulated time for the worker: waiting jumps straight to the next scripted event or deadline.
// A wait that would run past the end of the script ends it instead.
class scriptedClock : public duckClock {
 public:
  int endMs = 0;
  bool ended = false;

  void at(int ms, std::function<void(duckQueue&)> f) { events_.emplace(ms, std::move(f)); }
  int ms() const { return static_cast<int>((t_ - t0_) / 1ms); }

  time_point now() override { return t_; }
  std::optional<duckReq> next(duckQueue& q, time_point deadline) override {
    for (;;) {
      if (auto r = waiting(q)) return r;
      if (!events_.empty() && t0_ + events_.begin()->first * 1ms <= deadline) {
        t_ = std::max(t_, t0_ + events_.begin()->first * 1ms);
        auto f = std::move(events_.begin()->second);
        events_.erase(events_.begin());
        f(q);
        continue;
      }
      if (deadline > t0_ + endMs * 1ms) ended = true;
      t_ = deadline;
      return std::nullopt;
    }
  }

 private:
  time_point t0_{}, t_{};
  std::multimap<int, std::function<void(duckQueue&)>> events_;
};

struct fakeSession {
  std::uint32_t pid = 0;
  std::string exe;  // what procExe gives
  float level = 1.0f;
  bool system = false;
  bool hasVolume = true;
  bool readable = true;
  bool closed = false;  // its program has ended: setting the level does nothing
};

struct setCall {
  int ms;
  std::uint32_t pid;
  float level;
  bool operator==(const setCall&) const = default;
};
std::ostream& operator<<(std::ostream& o, const setCall& c) { return o << c.ms << ":" << c.pid << "=" << c.level; }

// Audio sessions of a simulated device; counts the volume interfaces it hands out and gets back.
class fakeAudio : public audioSource {
 public:
  explicit fakeAudio(scriptedClock& clock) : clock_(clock) {}
  bool device = true;
  std::uint32_t self = 50;
  std::vector<fakeSession> list;
  int scans = 0, volumesMade = 0, volumesHeld = 0;
  std::vector<setCall> sets;

  std::uint32_t selfId() override { return self; }
  std::string procExe(std::uint32_t pid) override {
    for (auto& s : list)
      if (s.pid == pid) return s.exe;
    return {};
  }
  void sessions(const std::function<void(audioSession&)>& visit) override {
    ++scans;
    if (!device) return;
    for (std::size_t i = 0; i < list.size(); ++i) {
      session s(*this, i);
      visit(s);
    }
  }
  float level(std::uint32_t pid) const {
    for (auto& s : list)
      if (s.pid == pid) return s.level;
    return -1;
  }

 private:
  class volume : public duckVolume {
   public:
    volume(fakeAudio& a, std::size_t i) : a_(a), i_(i) { ++a_.volumesMade, ++a_.volumesHeld; }
    ~volume() override { --a_.volumesHeld; }
    std::optional<float> get() override {
      if (!a_.list[i_].readable) return std::nullopt;
      return a_.list[i_].level;
    }
    void set(float level) override {
      a_.sets.push_back({a_.clock_.ms(), a_.list[i_].pid, level});
      if (!a_.list[i_].closed) a_.list[i_].level = level;
    }

   private:
    fakeAudio& a_;
    std::size_t i_;
  };
  class session : public audioSession {
   public:
    session(fakeAudio& a, std::size_t i) : a_(a), i_(i) {}
    std::uint32_t processId() override { return a_.list[i_].pid; }
    bool systemSounds() override { return a_.list[i_].system; }
    std::unique_ptr<duckVolume> volume() override {
      if (!a_.list[i_].hasVolume) return nullptr;
      return std::make_unique<fakeAudio::volume>(a_, i_);
    }

   private:
    fakeAudio& a_;
    std::size_t i_;
  };
  scriptedClock& clock_;
};

// One worker over simulated audio and time; page(ms, payload) is a "duck:" message at that time.
struct duckRun {
  scriptedClock clock;
  fakeAudio audio{clock};
  duckQueue queue;

  duckRun() { audio.list = {{100, "cs2.exe", 0.8f}, {101, "music.exe", 0.5f}}; }
  void page(int ms, std::string payload) {
    clock.at(ms, [payload](duckQueue& q) { q.push(duckRequestOf(payload)); });
  }
  void run(int endMs, duckQueue* q = nullptr) {
    clock.endMs = endMs;
    duckLoop(q ? *q : queue, audio, clock, [this] { return !clock.ended; });
  }
  std::vector<setCall> setsAt(int fromMs, int toMs = 1 << 30) const {
    std::vector<setCall> r;
    for (auto& s : audio.sets)
      if (s.ms >= fromMs && s.ms <= toMs) r.push_back(s);
    return r;
  }
};

TEST(Ducking, LowersEachSessionByItsOwnLevelAndRestoresAfterTheHangOver) {
  for (int stopMs : {1000, 1050, 1099}) {
    duckRun d;
    d.page(0, "30");
    d.page(stopMs, "0");
    d.run(3000);
    ASSERT_EQ(d.audio.sets.size(), 4u) << stopMs;
    EXPECT_EQ(d.setsAt(0, 0), (std::vector<setCall>{{0, 100, 0.8f * 0.7f}, {0, 101, 0.5f * 0.7f}}));
    int restoredAt = d.audio.sets[2].ms;
    EXPECT_GT(restoredAt, stopMs + 600) << stopMs;
    EXPECT_LE(restoredAt, stopMs + 700) << stopMs;
    EXPECT_EQ(d.setsAt(1, 1 << 30), (std::vector<setCall>{{restoredAt, 100, 0.8f}, {restoredAt, 101, 0.5f}}));
    EXPECT_EQ(d.audio.volumesHeld, 0);  // each volume released once restored
    EXPECT_EQ(d.audio.volumesMade, 2);
  }
}

TEST(Ducking, LevelsAreComputedIn32BitFloats) {
  EXPECT_EQ(duckLevel(0.5f, 40), 0.3f);
  EXPECT_EQ(duckLevel(0.5f, 100), 0.0f);
  EXPECT_EQ(duckLevel(1.0f, 1), 0.99f);
  duckRun d;
  d.page(0, "40");
  d.page(500, "0");
  d.run(2000);
  EXPECT_EQ(d.setsAt(0, 0)[1], (setCall{0, 101, 0.3f}));
  EXPECT_EQ(d.audio.level(101), 0.5f);
}

TEST(Ducking, ANewDuckRequestWithinTheHangOverKeepsTheLevels) {
  duckRun d;
  d.page(0, "30");
  d.page(500, "0");
  d.page(800, "50");  // cancels the restore; the 50 is not applied
  d.page(2000, "80");
  int held = 0;
  d.clock.at(3900, [&](duckQueue&) { held = d.audio.volumesHeld; });
  d.run(4000);
  EXPECT_EQ(d.audio.scans, 1);
  EXPECT_EQ(d.audio.sets.size(), 2u);
  EXPECT_EQ(d.audio.level(100), 0.8f * 0.7f);
  EXPECT_EQ(held, 2);  // held while ducked
}

TEST(Ducking, TheFirstStopSetsTheRestoreTime) {
  duckRun d;
  d.page(0, "30");
  d.page(1000, "0");
  d.page(1400, "0");
  d.run(3000);
  ASSERT_EQ(d.audio.sets.size(), 4u);
  EXPECT_GT(d.audio.sets[2].ms, 1600);
  EXPECT_LE(d.audio.sets[2].ms, 1700);
}

TEST(Ducking, OutOfRangeOrMalformedRequestsAreStops) {
  for (std::string stop : {"101", "-5", "abc", "0", "", "99999999999999999999"}) {
    duckRun d;
    d.page(0, stop);  // while idle: nothing at all
    d.page(500, "100");
    d.page(1000, stop);
    d.run(3000);
    EXPECT_EQ(d.audio.scans, 1) << stop;
    ASSERT_EQ(d.audio.sets.size(), 4u) << stop;
    EXPECT_EQ(d.audio.sets[0], (setCall{500, 100, 0.0f})) << stop;  // 100 silences
    EXPECT_GT(d.audio.sets[2].ms, 1600) << stop;
    EXPECT_LE(d.audio.sets[2].ms, 1700) << stop;
    EXPECT_EQ(d.audio.level(100), 0.8f) << stop;
  }
}

TEST(Ducking, StopWhileIdleChangesNothing) {
  duckRun d;
  d.page(0, "0");
  d.page(300, "-1");
  d.run(2000);
  EXPECT_EQ(d.audio.scans, 0);
  EXPECT_TRUE(d.audio.sets.empty());
}

TEST(Ducking, NoDeviceRunsThroughEveryState) {
  duckRun d;
  d.audio.device = false;
  d.page(0, "50");
  d.page(500, "0");
  d.page(1500, "30");  // idle again after the empty restore: a new scan
  d.run(2000);
  EXPECT_EQ(d.audio.scans, 2);
  EXPECT_TRUE(d.audio.sets.empty());
}

TEST(Ducking, SparedSessionsAreNeverTouched) {
  duckRun d;
  d.audio.list = {
      {200, "audiodg.exe", 1.0f, /*system=*/true},
      {0, "", 1.0f},
      {50, "other.exe", 1.0f},  // the program's own process id
      {201, "", 1.0f},          // a process that cannot be opened
      {202, "msedgewebview2.exe", 1.0f},
      {203, "msedgewebview2helper.exe", 1.0f},
      {204, "brenthollow.exe", 1.0f},
      {205, "kelderwynvoice.exe", 1.0f},
      {206, "novolume.exe", 1.0f, false, /*hasVolume=*/false},
      {207, "unreadable.exe", 1.0f, false, true, /*readable=*/false},
      {100, "cs2.exe", 1.0f},
  };
  d.page(0, "50");
  d.page(100, "0");
  d.run(1000);
  EXPECT_EQ(d.audio.sets, (std::vector<setCall>{{0, 100, 0.5f}, {800, 100, 1.0f}}));
  EXPECT_EQ(d.audio.volumesMade, 2);  // cs2.exe's, and the unreadable one released at once
  EXPECT_EQ(d.audio.volumesHeld, 0);
}

TEST(Ducking, SessionsChangingWhileDucked) {
  duckRun d;
  d.page(0, "50");
  d.clock.at(200, [&](duckQueue&) {
    d.audio.list[0].closed = true;                  // cs2.exe ended
    d.audio.list.push_back({102, "new.exe", 0.9f});  // appeared while ducked
  });
  d.page(300, "0");
  d.run(2000);
  // The closed session's restore is still tried, and its volume released; the new one is untouched.
  EXPECT_EQ(d.setsAt(1), (std::vector<setCall>{{1000, 100, 0.8f}, {1000, 101, 0.5f}}));
  EXPECT_EQ(d.audio.level(102), 0.9f);
  EXPECT_EQ(d.audio.volumesHeld, 0);
}

TEST(DuckService, StartsOnceAndDropsANinthWaitingRequest) {
  int launched = 0;
  duckService service([&](duckQueue&) { ++launched; });
  EXPECT_FALSE(service.started());
  service.set(true, 30);
  for (int i = 0; i < 7; ++i) service.set(true, 30);
  service.set(false, 0);  // the ninth: dropped, so the levels stay lowered
  EXPECT_EQ(launched, 1);
  duckRun d;
  d.run(3000, &service.queue());
  EXPECT_EQ(d.audio.scans, 1);
  EXPECT_EQ(d.audio.sets.size(), 2u);
  EXPECT_EQ(d.audio.level(100), 0.8f * 0.7f);
  EXPECT_FALSE(waiting(service.queue()));
}

TEST(DuckService, StopWaitsForTheRestoreOnlyWhenTheWorkerRuns) {
  duckService idle([](duckQueue&) {});
  int slept = 0;
  idle.stop([&](int ms) { slept += ms; });
  EXPECT_EQ(slept, 0);
  EXPECT_FALSE(idle.started());
  EXPECT_FALSE(waiting(idle.queue()));

  duckService service([](duckQueue&) {});
  duckRun d;
  d.clock.at(0, [&](duckQueue&) { service.set(true, 30); });
  int stoppedAt = -1;
  d.clock.at(1000, [&](duckQueue&) {
    stoppedAt = d.clock.ms();
    service.stop([&](int ms) { slept = ms; });  // closing the window while ducked
  });
  d.run(1000 + duckStopWaitMs, &service.queue());
  EXPECT_EQ(slept, 800);
  ASSERT_EQ(d.audio.sets.size(), 4u);
  EXPECT_LE(d.audio.sets[3].ms, stoppedAt + 800);  // restored within the wait
  EXPECT_EQ(d.audio.level(100), 0.8f);
}

TEST(DuckQueue, WaitsUntilADeadline) {
  duckQueue q;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(q.popUntil(start));  // a passed deadline: no wait
  EXPECT_TRUE(q.push({true, 5}));
  auto r = q.popUntil(start + 1h);  // a waiting request returns at once
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pct, 5);
}

}  // namespace
}  // namespace bh
