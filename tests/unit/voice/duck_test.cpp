#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>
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
  // Its program has ended (GetState says expired, or the process is gone). A set through it still
  // answers success; whether that reaches the level Windows keeps for the program's next start is
  // not documented, so `reaches` gives either answer.
  bool expired = false;
  bool gone = false;    // its device was unplugged: every call fails
  std::string id = {};  // the session identifier; the exe's name when empty
  bool reaches = false;
  std::string device = "speakers";  // the playback device it plays on
};

// The journal in memory, with a wall clock the test sets.
struct memStore : duckStore {
  std::optional<std::string> text;
  std::int64_t clock = 1'750'000'000;
  bool refuse = false;  // the disk is full
  bool held = false;    // a scanner holds the file: it cannot be read now
  bool locked = false;  // another copy holds the lock and does not let go in time
  int saves = 0, lockedNow = 0;
  int unlockedIO = 0;  // reads and writes outside the lock
  duckLoad load() override {
    if (lockedNow != 1) ++unlockedIO;
    if (held && text) return {true};
    return {false, text};
  }
  bool save(std::string_view t) override {
    if (lockedNow != 1) ++unlockedIO;
    if (refuse || held) return false;
    ++saves;
    text = std::string(t);
    return true;
  }
  void clear() override {
    if (!held) text.reset();
  }
  std::int64_t now() override { return clock; }
  bool acquire() override {
    if (locked) return false;
    ++lockedNow;
    return true;
  }
  void release() override { --lockedNow; }
  std::string self;                // this copy, as its entries name it
  std::set<std::string> others;    // the other copies that still run
  std::string owner() override { return self; }
  bool running(std::string_view o) override { return o == self || others.contains(std::string(o)); }
  std::vector<duckEntry> entries() const {
    if (!text) return {};
    return parseDuckJournal(*text).value_or(std::vector<duckEntry>{{"<damaged>"}});
  }
};

struct setCall {
  int ms;
  std::uint32_t pid;
  float level;
  bool operator==(const setCall&) const = default;
};
std::ostream& operator<<(std::ostream& o, const setCall& c) { return o << c.ms << ":" << c.pid << "=" << c.level; }

std::string idOf(const fakeSession& s) { return s.id.empty() ? s.exe : s.id; }

// Audio sessions of a simulated device; counts the volume interfaces it hands out and gets back.
class fakeAudio : public audioSource {
 public:
  explicit fakeAudio(scriptedClock& clock) : clock_(clock) {}
  bool device = true;
  std::string defaultDevice = "speakers";
  std::set<std::string> unplugged;  // devices not active now
  std::uint32_t self = 50;
  std::vector<fakeSession> list;
  int scans = 0, volumesMade = 0, volumesHeld = 0;
  std::vector<setCall> sets;
  memStore* store = nullptr;  // when set, each level set checks that the journal has its session
  int unrecordedSets = 0;

  std::uint32_t selfId() override { return self; }
  std::string procExe(std::uint32_t pid) override {
    for (auto& s : list)
      if (s.pid == pid) return s.exe;
    return {};
  }
  void sessions(const std::function<void(audioSession&)>& visit) override {
    ++scans;
    visitWhere(visit, [&](const fakeSession& s) { return s.device == defaultDevice; });
  }
  void everySession(const std::function<void(audioSession&)>& visit) override {
    ++everyScans;
    visitWhere(visit, [](const fakeSession&) { return true; });
  }
  int everyScans = 0;
  void visitWhere(const std::function<void(audioSession&)>& visit, const std::function<bool(const fakeSession&)>& on) {
    if (!device) return;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!on(list[i]) || unplugged.contains(list[i].device)) continue;
      session s(*this, i);
      visit(s);
    }
  }
  // The program of session i quits and starts again: its old session expires, and a new one with
  // the same identifier starts at the level Windows kept for it.
  void restart(std::size_t i, std::uint32_t pid) {
    list[i].expired = true;
    fakeSession again = list[i];
    again.expired = false;
    again.pid = pid;
    again.id = idOf(list[i]);
    list.push_back(again);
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
      if (!a_.list[i_].readable || a_.list[i_].gone) return std::nullopt;
      return a_.list[i_].level;
    }
    bool set(float level) override {
      const fakeSession& s = a_.list[i_];
      if (s.gone) return false;
      a_.sets.push_back({a_.clock_.ms(), s.pid, level});
      if (a_.store) {
        auto book = a_.store->entries();
        if (std::none_of(book.begin(), book.end(), [&](const duckEntry& e) { return e.id == idOf(s); }))
          ++a_.unrecordedSets;
      }
      if (!s.expired) {
        a_.list[i_].level = level;
      } else if (s.reaches) {
        // The level Windows keeps under the identifier: what the program has when it starts again.
        for (auto& other : a_.list)
          if (idOf(other) == idOf(s)) other.level = level;
      }
      return true;
    }
    bool expired() override { return a_.list[i_].expired; }

   private:
    fakeAudio& a_;
    std::size_t i_;
  };
  class session : public audioSession {
   public:
    session(fakeAudio& a, std::size_t i) : a_(a), i_(i) {}
    std::uint32_t processId() override { return a_.list[i_].pid; }
    std::string identifier() override { return idOf(a_.list[i_]); }
    bool systemSounds() override { return a_.list[i_].system; }
    std::unique_ptr<duckVolume> volume() override {
      if (!a_.list[i_].hasVolume) return nullptr;
      return std::make_unique<fakeAudio::volume>(a_, i_);
    }
    bool expired() override { return a_.list[i_].expired; }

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
  memStore store;
  duckJournal journal{store};

  duckRun() {
    audio.list = {{100, "cs2.exe", 0.8f}, {101, "music.exe", 0.5f}};
    audio.store = &store;
  }
  void page(int ms, std::string payload) {
    clock.at(ms, [payload](duckQueue& q) { q.push(duckRequestOf(payload)); });
  }
  void run(int endMs, duckQueue* q = nullptr) {
    clock.endMs = endMs;
    duckLoop(q ? *q : queue, audio, journal, clock, [this] { return !clock.ended; });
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
      {208, "ended.exe", 1.0f, false, true, true, /*expired=*/true},
      {209, "onheadset.exe", 1.0f, false, true, true, false, false, "", false, /*device=*/"headset"},
      {100, "cs2.exe", 1.0f},
  };
  d.page(0, "50");
  d.page(100, "0");
  d.run(1000);
  EXPECT_EQ(d.audio.sets, (std::vector<setCall>{{0, 100, 0.5f}, {800, 100, 1.0f}}));
  EXPECT_EQ(d.audio.volumesMade, 2);  // cs2.exe's, and the unreadable one released at once
  EXPECT_EQ(d.audio.volumesHeld, 0);
  EXPECT_EQ(d.audio.level(209), 1.0f) << "only the default device is ducked";
}

TEST(Ducking, SessionsChangingWhileDucked) {
  duckRun d;
  d.page(0, "50");
  d.clock.at(200, [&](duckQueue&) {
    d.audio.list[0].expired = true;                 // cs2.exe ended
    d.audio.list.push_back({102, "new.exe", 0.9f});  // appeared while ducked
  });
  d.page(300, "0");
  d.run(2000);
  // The ended session's restore is still tried, and its volume released; the new one is untouched.
  EXPECT_EQ(d.setsAt(1), (std::vector<setCall>{{1000, 100, 0.8f}, {1000, 101, 0.5f}}));
  EXPECT_EQ(d.audio.level(102), 0.9f);
  EXPECT_EQ(d.audio.volumesHeld, 0);
  // Its success is not taken for the level being back: the entry waits for cs2.exe's next start.
  ASSERT_EQ(d.store.entries().size(), 1u);
  EXPECT_EQ(d.store.entries()[0].id, "cs2.exe");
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

// Closing the window, the session's end and the installer's quit request all end in stop: the
// levels come back at once, and stop returns once they are back (a real worker thread here).
TEST(DuckService, StopPutsTheLevelsBackAtOnceAndWaitsForIt) {
  duckService idle([](duckQueue&) {});
  EXPECT_TRUE(idle.stop(duckStopBound));
  EXPECT_FALSE(idle.started());
  EXPECT_FALSE(waiting(idle.queue()));

  duckRun d;
  std::atomic<bool> running{true};
  std::thread worker;
  steadyDuckClock clock;
  duckService service([&](duckQueue& q) {
    worker = std::thread([&] { duckLoop(q, d.audio, d.journal, clock, [&] { return running.load(); }); });
  });
  service.set(true, 30);
  for (int i = 0; i < 12; ++i) service.set(true, 30);  // a full queue does not hold the exit back
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(service.stop(duckStopBound));
  // No hang-over at exit: back long before the 600 ms a page's stop waits.
  EXPECT_LT(std::chrono::steady_clock::now() - start, duckStopBound);
  running = false;
  service.set(false, 0);  // wakes the worker to see it should end
  worker.join();
  EXPECT_EQ(d.audio.level(100), 0.8f);
  EXPECT_EQ(d.audio.level(101), 0.5f);
  EXPECT_FALSE(d.store.text) << "the journal outlived a complete restore";
  EXPECT_EQ(d.audio.volumesHeld, 0);
}

// What a duck writes down, and what its restore leaves behind.
TEST(DuckJournalling, EveryLoweredLevelIsOnRecordFirstAndClearedOnceBack) {
  duckRun d;
  d.audio.list = {{100, "cs2.exe", 0.8f, false, true, true, false, false, "{0.0.0.00000000}.{e1}|\\Device\\cs2.exe%b{00}"},
                  {101, "music.exe", 0.5f},
                  {200, "audiodg.exe", 1.0f, /*system=*/true}};
  std::vector<duckEntry> during;
  d.page(0, "30");
  d.clock.at(100, [&](duckQueue&) { during = d.store.entries(); });
  d.page(200, "0");
  d.run(2000);
  EXPECT_EQ(d.audio.unrecordedSets, 0) << "a level went down before the journal had it";
  EXPECT_EQ(during, (std::vector<duckEntry>{
                        {d.audio.list[0].id, "cs2.exe", 0.8f, 0.8f * 0.7f, d.store.clock},
                        {"music.exe", "music.exe", 0.5f, 0.5f * 0.7f, d.store.clock},
                    }));
  EXPECT_FALSE(d.store.text);
  EXPECT_EQ(d.audio.level(100), 0.8f);
}

TEST(DuckJournalling, WithoutARecordNothingIsLowered) {
  duckRun d;
  d.store.refuse = true;
  d.page(0, "30");
  d.page(200, "0");
  d.run(2000);
  EXPECT_TRUE(d.audio.sets.empty());
  EXPECT_EQ(d.audio.volumesHeld, 0);
}

// The restore rules, for the restore after a page's stop: a level the user moved stays theirs, a
// session that does not answer keeps its entry, the rest come back.
TEST(DuckJournalling, TheRestorePutsBackOnlyWhatIsStillOurs) {
  struct Case {
    const char* what;
    std::function<void(fakeSession&)> meanwhile;
    float after;      // cs2.exe's level after the restore
    bool keptEntry;   // its entry is still in the journal
  };
  const Case cases[] = {
      {"untouched", [](fakeSession&) {}, 0.8f, false},
      {"handed back a hair off", [](fakeSession& s) { s.level += 5e-5f; }, 0.8f, false},
      {"user moved it up", [](fakeSession& s) { s.level = 0.6f; }, 0.6f, false},
      {"user moved it up to where it was", [](fakeSession& s) { s.level = 0.8f; }, 0.8f, false},
      // Another program ducking it too would put our level back later: wait and see.
      {"below ours", [](fakeSession& s) { s.level = 0.25f; }, 0.25f, true},
      {"device unplugged", [](fakeSession& s) { s.gone = true; }, 0.8f * 0.7f, true},
  };
  for (const Case& c : cases) {
    duckRun d;
    d.page(0, "30");
    d.clock.at(100, [&](duckQueue&) { c.meanwhile(d.audio.list[0]); });
    d.page(200, "0");
    d.run(2000);
    EXPECT_EQ(d.audio.list[0].level, c.after) << c.what;
    EXPECT_EQ(d.audio.level(101), 0.5f) << c.what;
    auto left = d.store.entries();
    EXPECT_EQ(left.size(), c.keptEntry ? 1u : 0u) << c.what;
    if (c.keptEntry) {
      EXPECT_EQ(left[0].id, "cs2.exe") << c.what;
      EXPECT_EQ(left[0].orig, 0.8f) << c.what;
    }
    EXPECT_EQ(d.audio.volumesHeld, 0) << c.what;
  }
}

// A start after a crash, End task or an unplugged device: what the journal left is put back for
// the sessions there are now.
TEST(DuckJournalling, TheReplayAtStartRestoresByIdentifier) {
  constexpr std::int64_t now = 1'750'000'000, day = 24 * 60 * 60;
  struct Case {
    const char* what;
    std::vector<fakeSession> sessions;
    std::vector<duckEntry> journal;
    std::vector<float> after;           // each session's level afterwards
    std::vector<std::string> keptIds;   // entries that stay
  };
  const float low = 0.8f * 0.7f;
  const Case cases[] = {
      {"a restarted program comes back with the persisted low level",
       {{300, "cs2.exe", low}, {301, "music.exe", 0.35f}},
       {{"cs2.exe", "cs2.exe", 0.8f, low, now - 60}, {"music.exe", "music.exe", 0.5f, 0.35f, now - 60}},
       {0.8f, 0.5f},
       {}},
      {"the user set another level since",
       {{300, "cs2.exe", 0.7f}},
       {{"cs2.exe", "cs2.exe", 0.8f, low, now - 60}},
       {0.7f},
       {}},
      {"a persisted level handed back a hair off",
       {{300, "cs2.exe", low - 3e-5f}},
       {{"cs2.exe", "cs2.exe", 0.8f, low, now - 60}},
       {0.8f},
       {}},
      {"below ours: another program may still be ducking it",
       {{300, "cs2.exe", 0.2f}},
       {{"cs2.exe", "cs2.exe", 0.8f, low, now - 60}},
       {0.2f},
       {"cs2.exe"}},
      {"absent sessions wait however long",
       {{300, "cs2.exe", low}},
       {{"cs2.exe", "cs2.exe", 0.8f, low, now - 60},
        {"music.exe", "music.exe", 0.5f, 0.35f, now - 6 * day},
        {"old.exe", "old.exe", 0.5f, 0.35f, now - 400 * day}},
       {0.8f},
       {"music.exe", "old.exe"}},
      {"the headset, not the default device",
       {{300, "cs2.exe", low, false, true, true, false, false, "", false, "headset"}},
       {{"cs2.exe", "cs2.exe", 0.8f, low, now - 60}},
       {0.8f},
       {}},
      {"the headset unplugged for eight days",
       {{300, "cs2.exe", low, false, true, true, false, false, "", false, "unplugged"}},
       {{"cs2.exe", "cs2.exe", 0.8f, low, now - 8 * day}},
       {low},
       {"cs2.exe"}},
      {"only the ended session of the program",
       {{300, "cs2.exe", low, false, true, true, /*expired=*/true, false, "", /*reaches=*/true}},
       {{"cs2.exe", "cs2.exe", 0.8f, low, now - 60}},
       {low},
       {"cs2.exe"}},
      {"a device still gone keeps its entry",
       {{300, "cs2.exe", low, false, true, true, false, /*gone=*/true}},
       {{"cs2.exe", "cs2.exe", 0.8f, low, now - 8 * day}},
       {low},
       {"cs2.exe"}},
      {"two copies of one program share an identifier",
       {{300, "game.exe", 0.35f}, {301, "game.exe", low}},
       {{"game.exe", "game.exe", 0.8f, low, now}, {"game.exe", "game.exe", 0.5f, 0.35f, now}},
       {0.5f, 0.8f},
       {}},
  };
  for (const Case& c : cases) {
    duckRun d;
    d.store.clock = now;
    d.audio.list = c.sessions;
    d.store.text = duckJournalText(c.journal);
    d.audio.unplugged = {"unplugged"};
    duckReplay(d.audio, d.journal);
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(d.audio.list[i].level, c.after[i]) << c.what << " " << i;
    std::vector<std::string> kept;
    for (auto& e : d.store.entries()) kept.push_back(e.id);
    EXPECT_EQ(kept, c.keptIds) << c.what;
    EXPECT_EQ(d.store.text.has_value(), !c.keptIds.empty()) << c.what;
    EXPECT_EQ(d.audio.volumesHeld, 0) << c.what;
  }
}

TEST(DuckJournalling, ADamagedJournalIsRemovedWithoutTouchingAnyLevel) {
  duckRun d;
  std::string text = duckJournalText({{"cs2.exe", "cs2.exe", 0.8f, 0.8f, 1}});
  for (std::string bad : {text.substr(0, text.size() - 3), std::string("\0\0\0\0"), std::string()}) {
    d.store.text = bad;
    duckReplay(d.audio, d.journal);
    EXPECT_TRUE(d.audio.sets.empty());
    EXPECT_FALSE(d.store.text);
  }
}

// A duck after a crash: the old entry is put back first, so the level read as the original is the
// user's own and not the lowered one (which would compound with every crash).
TEST(DuckJournalling, ADuckPutsLeftoversBackBeforeReadingLevels) {
  duckRun d;
  const float low = 0.8f * 0.7f;
  d.audio.list = {{100, "cs2.exe", low}, {101, "music.exe", 0.5f, false, true, true, false, /*gone=*/true}};
  d.store.text = duckJournalText({{"cs2.exe", "cs2.exe", 0.8f, low, d.store.clock},
                                  {"music.exe", "music.exe", 0.9f, 0.5f, d.store.clock}});
  d.page(0, "30");
  std::vector<duckEntry> during;
  d.clock.at(100, [&](duckQueue&) { during = d.store.entries(); });
  d.page(200, "0");
  d.run(2000);
  // music.exe's device is gone: its old entry stays and it is not ducked again.
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0].id, "music.exe");
  EXPECT_EQ(during[1].orig, 0.8f);
  EXPECT_EQ(during[1].set, low);
  EXPECT_EQ(d.audio.level(100), 0.8f);
  EXPECT_EQ(d.store.entries(), (std::vector<duckEntry>{{"music.exe", "music.exe", 0.9f, 0.5f, d.store.clock}}));
}

// The game quits while ducked (a player leaves as a teammate talks). Windows keeps its level under
// the identifier for its next start; whether a set through the ended session reaches that kept
// level is not documented, so both answers are run. Either way the entry stays until a live
// session shows the level back, and the next duck starts from the user's own level, never from a
// lowered one (0.8 -> 0.56 -> 0.39 with every quit).
TEST(DuckJournalling, AGameThatQuitsWhileDuckedGetsItsLevelBackWhenItReturns) {
  const float low = 0.8f * 0.7f;
  for (bool reaches : {false, true})
    for (bool backBeforeTheRestore : {false, true}) {
      std::string what = std::string(reaches ? "set reaches" : "set lost") +
                         (backBeforeTheRestore ? ", back before the restore" : ", back later");
      duckRun d;
      d.audio.list = {{100, "cs2.exe", 0.8f}};
      d.audio.list[0].reaches = reaches;
      d.page(0, "30");
      d.clock.at(100, [&](duckQueue&) {
        d.audio.list[0].expired = true;
        if (backBeforeTheRestore) d.audio.restart(0, 300);
      });
      d.page(200, "0");
      std::vector<duckEntry> afterRestore;
      d.clock.at(1000, [&](duckQueue&) {
        afterRestore = d.store.entries();
        if (!backBeforeTheRestore) d.audio.restart(0, 300);
      });
      d.page(1100, "30");
      float duckedAgain = 0;
      std::vector<duckEntry> during;
      d.clock.at(1200, [&](duckQueue&) {
        duckedAgain = d.audio.level(300);
        during = d.store.entries();
      });
      d.page(1300, "0");
      d.run(3000);
      if (backBeforeTheRestore) {
        EXPECT_TRUE(afterRestore.empty()) << what << ": the live session was seen back";
      } else {
        ASSERT_EQ(afterRestore.size(), 1u) << what << ": taken on the ended session's word";
        EXPECT_EQ(afterRestore[0].orig, 0.8f) << what;
      }
      EXPECT_EQ(duckedAgain, low) << what;
      ASSERT_EQ(during.size(), 1u) << what;
      EXPECT_EQ(during[0].orig, 0.8f) << what;
      EXPECT_EQ(d.audio.level(300), 0.8f) << what;
      EXPECT_FALSE(d.store.text) << what;
      EXPECT_EQ(d.audio.volumesHeld, 0) << what;
    }
}

// A second voice program ducks the game too. Our restore finds it below our level and keeps the
// entry; the other program then puts back the level it read, ours, and the next scan restores it.
TEST(DuckJournalling, AnotherProgramDuckingTheSameSessionGetsNoLevelStuck) {
  const float low = 0.8f * 0.7f;
  duckRun d;
  d.audio.list = {{100, "cs2.exe", 0.8f}};
  d.page(0, "30");
  d.clock.at(100, [&](duckQueue&) { d.audio.list[0].level = low * 0.5f; });  // the other one ducks
  d.page(200, "0");
  std::vector<duckEntry> kept;
  float whileOtherDucks = 0;
  d.clock.at(1000, [&](duckQueue&) {
    kept = d.store.entries();
    whileOtherDucks = d.audio.level(100);
    d.audio.list[0].level = low;  // the other one restores what it read
  });
  d.run(1500);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(whileOtherDucks, low * 0.5f);
  duckReplay(d.audio, d.journal);
  EXPECT_EQ(d.audio.level(100), 0.8f);
  EXPECT_FALSE(d.store.text);
}

// A journal that cannot be read right now (a scanner or a backup holds it) is not damaged: it is
// left as it is, the replay is skipped, and nothing is lowered that could not be put on record.
TEST(DuckJournalling, AJournalThatCannotBeReadNowIsLeftAlone) {
  const float low = 0.8f * 0.7f;
  duckRun d;
  d.audio.list = {{100, "cs2.exe", low}, {101, "music.exe", 0.5f}};
  std::string text = duckJournalText({{"cs2.exe", "cs2.exe", 0.8f, low, d.store.clock}});
  d.store.text = text;
  d.store.held = true;
  duckReplay(d.audio, d.journal);
  d.page(0, "30");
  d.page(200, "0");
  d.run(2000);
  EXPECT_TRUE(d.audio.sets.empty());
  EXPECT_EQ(d.store.text, text);
  d.store.held = false;
  duckReplay(d.audio, d.journal);
  EXPECT_EQ(d.audio.level(100), 0.8f);
  EXPECT_FALSE(d.store.text);
}

// Held from our own duck to its restore: the levels still come back, and the entries left in the
// file find their levels back at the next replay.
TEST(DuckJournalling, AJournalHeldAtTheRestoreStillGivesTheLevelsBack) {
  duckRun d;
  d.page(0, "30");
  d.clock.at(100, [&](duckQueue&) { d.store.held = true; });
  d.page(200, "0");
  d.run(2000);
  EXPECT_EQ(d.audio.level(100), 0.8f);
  EXPECT_EQ(d.audio.level(101), 0.5f);
  EXPECT_EQ(d.store.entries().size(), 2u);
  d.store.held = false;
  auto setsBefore = d.audio.sets.size();
  duckReplay(d.audio, d.journal);
  EXPECT_EQ(d.audio.sets.size(), setsBefore) << "a level already back was set again";
  EXPECT_FALSE(d.store.text);
}

// Two copies (one starting while the other shuts down) share the journal: every read and write is
// under the shared lock, and without the lock nothing is read, written or lowered.
TEST(DuckJournalling, EveryReadAndWriteIsUnderTheSharedLock) {
  duckRun d;
  d.store.text = duckJournalText({{"cs2.exe", "cs2.exe", 0.9f, 0.8f, d.store.clock}});
  d.page(0, "30");
  d.page(200, "0");
  d.run(2000);
  duckReplay(d.audio, d.journal);
  EXPECT_GT(d.store.saves, 0);
  EXPECT_EQ(d.store.unlockedIO, 0);
  EXPECT_EQ(d.store.lockedNow, 0);

  duckRun other;
  std::string text = duckJournalText({{"cs2.exe", "cs2.exe", 0.9f, 0.8f, other.store.clock}});
  other.store.text = text;
  other.store.locked = true;
  duckReplay(other.audio, other.journal);
  other.page(0, "30");
  other.page(200, "0");
  other.run(2000);
  EXPECT_TRUE(other.audio.sets.empty());
  EXPECT_EQ(other.store.text, text);
}

// Two copies share the journal: one starts while the other, shutting down, still ducks. The
// entries of a copy that still runs are its live ducks, which it puts back itself: the replay at
// start leaves them and their levels alone, and so does a duck, which lowers none of their
// sessions again. A copy's own entries that its worker no longer holds (a restore that failed) are
// leftovers like any other.
TEST(DuckJournalling, AnotherRunningCopysEntriesAreNotLeftovers) {
  const float low = 0.8f * 0.7f;
  const struct {
    const char* what;
    std::string owner;
    bool runs;
    bool replayRestores, duckRestores;
  } cases[] = {
      {"written without an owner", "", false, true, true},
      {"a copy that has ended", "a", false, true, true},
      {"a copy that still runs", "a", true, false, false},
      {"this copy's own, left by an earlier restore", "b", true, true, true},
  };
  for (const auto& c : cases) {
    for (bool replay : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (replay ? ", the replay" : ", a duck"));
      duckRun d;
      d.store.self = "b";
      if (c.runs && c.owner != "b") d.store.others = {c.owner};
      d.audio.list[0].level = low;
      const duckEntry theirs{"cs2.exe", "cs2.exe", 0.8f, low, d.store.clock - 5, c.owner};
      d.store.text = duckJournalText({theirs});
      std::vector<duckEntry> during;
      if (replay) {
        duckReplay(d.audio, d.journal);
      } else {
        d.page(0, "30");
        d.clock.at(100, [&](duckQueue&) { during = d.store.entries(); });
        d.page(200, "0");
        d.run(2000);
      }
      const bool restored = replay ? c.replayRestores : c.duckRestores;
      EXPECT_EQ(d.audio.level(100), restored ? 0.8f : low);
      EXPECT_EQ(d.store.entries(), restored ? std::vector<duckEntry>{} : std::vector<duckEntry>{theirs});
      if (replay) continue;
      const duckEntry music{"music.exe", "music.exe", 0.5f, 0.5f * 0.7f, d.store.clock, "b"};
      if (restored)  // back first, then lowered from the level it had before
        EXPECT_EQ(during, (std::vector<duckEntry>{{"cs2.exe", "cs2.exe", 0.8f, low, d.store.clock, "b"}, music}));
      else  // left to its copy: not lowered again, its entry as it was
        EXPECT_EQ(during, (std::vector<duckEntry>{theirs, music}));
    }
  }
}

// The replay at start held up by the lock (another copy at the journal) until this copy's page has
// ducked: the duck under way is not taken for leftovers.
TEST(DuckJournalling, AReplayAfterThisCopysDuckLeavesItAlone) {
  duckRun d;
  d.store.self = "b";
  d.page(0, "30");
  d.clock.at(100, [&](duckQueue&) { duckReplay(d.audio, d.journal); });
  d.page(500, "0");
  d.run(2000);
  EXPECT_EQ(d.setsAt(100, 500), std::vector<setCall>{}) << "the replay put back a duck under way";
  EXPECT_EQ(d.audio.level(100), 0.8f);
  EXPECT_EQ(d.audio.level(101), 0.5f);
  EXPECT_FALSE(d.store.text);
}

// After the exit request (the session's end, the window closed) the page may still ask to duck in
// its last second: refused, so no level goes down that nobody will put back.
TEST(DuckJournalling, NoDuckAfterTheSessionHasEnded) {
  duckRun d;
  d.page(0, "30");
  d.clock.at(100, [](duckQueue& q) { q.pushAlways({false, 0, true}); });
  d.page(200, "30");
  d.run(2000);
  EXPECT_EQ(d.audio.sets.size(), 4u);  // down at 0 and back at 100, at once
  EXPECT_EQ(d.audio.level(100), 0.8f);
  EXPECT_EQ(d.audio.scans, 1);
  EXPECT_FALSE(d.store.text);
}

// The file is bounded by a count, not by age: the newest stay.
TEST(DuckJournalling, TheJournalKeepsTheNewestEntriesUpToItsCount) {
  memStore store;
  duckJournal journal(store);
  std::vector<duckEntry> many;
  for (std::size_t i = 0; i < duckKeepCount + 10; ++i)
    many.push_back({"s" + std::to_string(i), "", 1.0f, 0.5f, static_cast<std::int64_t>((i * 7) % (duckKeepCount + 10))});
  {
    duckJournal::hold held(journal);
    ASSERT_TRUE(journal.write(many));
  }
  auto kept = store.entries();
  ASSERT_EQ(kept.size(), duckKeepCount);
  for (auto& e : kept) EXPECT_GE(e.since, 10) << e.id;
}

// When the journal cannot be written ducking stops; the user is told once, not at every duck.
TEST(DuckJournalling, AnUnwritableJournalIsToldOnce) {
  duckRun d;
  int notices = 0;
  d.journal.onUnwritable([&] { ++notices; });
  d.store.refuse = true;
  for (int at : {0, 1000, 2000}) {
    d.page(at, "30");
    d.page(at + 100, "0");
  }
  d.run(3000);
  EXPECT_EQ(d.audio.scans, 3);
  EXPECT_TRUE(d.audio.sets.empty());
  EXPECT_EQ(notices, 1);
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
