#pragma once
// Audio ducking: one worker lowers every other program's audio session while the page asks for it
// and restores the levels 600 to 700 ms after the page asks to stop. The worker's decisions (its
// states, the 100 ms check, which sessions are spared, the levels) are here; the sessions come
// through audioSource and time through duckClock, so the worker runs against scripts in tests.
// What it lowers is on record in a duckJournal before any level goes down.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "voice/duckjournal.h"

namespace bh {

struct duckReq {
  bool on = false;
  std::int64_t pct = 0;  // the reduction in percent; the worker ducks only for 1..100
  // At exit or at the session's end: the levels go back at once, not after the hang-over, the
  // worker says when, and refuses any duck after it (the page may still ask in its last second).
  bool now = false;
};

// The request a "duck:" payload makes: a decimal number n (0 when it is not one) asks to duck by n
// percent when n > 0, else to stop.
duckReq duckRequestOf(std::string_view payload);

// First in, first out, with room for duckQueueRoom waiting requests. push never waits: a request
// that finds the queue full is dropped.
constexpr std::size_t duckQueueRoom = 8;
class duckQueue {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  bool push(const duckReq& r);  // false when dropped
  // The next request, waiting for one until the deadline; none once the deadline has passed.
  std::optional<duckReq> popUntil(time_point deadline);
  // The exit's request: a full queue must not keep the levels down, so it is always taken.
  void pushAlways(const duckReq& r);
  // The worker has handled an exit request; acks() counts them.
  void ack();
  std::uint64_t acks();
  // Waits until acks() exceeds `seen`; false when the deadline passes first.
  bool waitAck(std::uint64_t seen, time_point deadline);

 private:
  std::mutex lock_;
  std::condition_variable ready_, acked_;
  std::deque<duckReq> items_;
  std::uint64_t acks_ = 0;
};

// One session's volume, holding its interface from ducking until restoring.
class duckVolume {
 public:
  virtual ~duckVolume() = default;  // releases the interface
  virtual std::optional<float> get() = 0;
  virtual bool set(float level) = 0;  // false when the level could not be set (its device is gone)
  // The session has ended (its program quit): a set may answer success without reaching the
  // level Windows keeps for the program's next start.
  virtual bool expired() = 0;
};

// One session of a playback device, as the scan sees it.
class audioSession {
 public:
  virtual ~audioSession() = default;
  virtual std::uint32_t processId() = 0;  // 0 when it cannot be read
  // The session identifier, which Windows keeps the level under across the program's restarts;
  // empty when it cannot be read.
  virtual std::string identifier() = 0;
  virtual bool systemSounds() = 0;
  virtual std::unique_ptr<duckVolume> volume() = 0;  // null when the session has none
  virtual bool expired() = 0;  // as duckVolume::expired
};

class audioSource {
 public:
  virtual ~audioSource() = default;
  virtual std::uint32_t selfId() = 0;
  virtual std::string procExe(std::uint32_t pid) = 0;
  // Visits each session of the default playback device; visits none when there is no device or a
  // step before the sessions fails.
  virtual void sessions(const std::function<void(audioSession&)>& visit) = 0;
  // Visits each session of every active playback device: identifiers carry their device, so the
  // levels of a headset are found only on the headset, whichever device is the default now.
  virtual void everySession(const std::function<void(audioSession&)>& visit) = 0;
};

// Sessions left untouched: the system sounds, no process or the program's own, a process whose
// name cannot be read, the web view's processes, and the program's executables.
bool duckSpared(bool systemSounds, std::uint32_t pid, std::uint32_t selfId, audioSource& src);
// The level a session is lowered to, in 32-bit floats as the volume interface takes it.
float duckLevel(float level, std::int64_t pct);

// The worker's states: idle; ducked; ducked with a restore time.
class duckWorker {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds hangOver{600};

  duckWorker(audioSource& src, duckJournal& journal) : src_(src), journal_(journal) {}
  void request(const duckReq& r, time_point now);
  void tick(time_point now);

 private:
  struct duckSess {
    std::unique_ptr<duckVolume> vol;
    duckEntry entry;  // orig is the level read just before ducking
  };
  void duck(std::int64_t pct);
  void restore();

  audioSource& src_;
  duckJournal& journal_;
  bool ducked_ = false;
  bool ended_ = false;  // an exit request was handled: no more ducks
  std::optional<time_point> restoreAt_;
  std::vector<duckSess> sessions_;  // in the order they were ducked
};

// The worker's view of time: now, and waiting for a request until a deadline.
class duckClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~duckClock() = default;
  virtual time_point now() = 0;
  virtual std::optional<duckReq> next(duckQueue& q, time_point deadline) = 0;
};

// Real time: steady_clock, and the queue's own timed wait.
class steadyDuckClock : public duckClock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  std::optional<duckReq> next(duckQueue& q, time_point deadline) override { return q.popUntil(deadline); }
};

constexpr std::chrono::milliseconds duckTick{100};

// The worker task: takes requests and checks the restore time every 100 ms while running() holds,
// asked once a turn. The program's worker keeps the default: for as long as the process lives.
void duckLoop(duckQueue& q, audioSource& src, duckJournal& journal, duckClock& clock,
              const std::function<bool()>& running = [] { return true; });

// The callers' side: the queue and the once-only start of the worker. The program has one
// (duck_win); tests make their own.
class duckService {
 public:
  explicit duckService(std::function<void(duckQueue&)> launch) : launch_(std::move(launch)) {}
  // Starts the worker on the first call; then queues the request without waiting.
  void set(bool on, std::int64_t pct);
  // At exit: when the worker runs, asks it to put the levels back at once and waits until it has,
  // for at most `bound`. False when the worker did not answer in time: whatever it still holds is
  // in the journal for the next start.
  bool stop(std::chrono::milliseconds bound);
  bool started() const { return started_; }
  duckQueue& queue() { return queue_; }

 private:
  std::function<void(duckQueue&)> launch_;
  std::once_flag once_;
  std::atomic<bool> started_{false};
  duckQueue queue_;
};
constexpr std::chrono::milliseconds duckStopBound{2000};

}  // namespace bh
