#include "voice/ducking.h"

#include "voice/decimal.h"

namespace bh {

duckReq duckRequestOf(std::string_view payload) {
  std::int64_t n = parseDecimal(payload).value_or(0);
  return {n > 0, n};
}

bool duckQueue::push(const duckReq& r) {
  {
    std::lock_guard g(lock_);
    if (items_.size() >= duckQueueRoom) return false;
    items_.push_back(r);
  }
  ready_.notify_one();
  return true;
}

std::optional<duckReq> duckQueue::popUntil(time_point deadline) {
  std::unique_lock g(lock_);
  if (!ready_.wait_until(g, deadline, [this] { return !items_.empty(); })) return std::nullopt;
  duckReq r = items_.front();
  items_.pop_front();
  return r;
}

bool duckSpared(bool systemSounds, std::uint32_t pid, std::uint32_t selfId, audioSource& src) {
  if (systemSounds || pid == 0 || pid == selfId) return true;
  std::string exe = src.procExe(pid);  // already lower case
  return exe.empty() || exe.starts_with("msedgewebview2") || exe == "brenthollow.exe" || exe == "kelderwynvoice.exe";
}

float duckLevel(float level, std::int64_t pct) {
  float factor = static_cast<float>(100 - pct) / 100.0f;
  return level * factor;
}

namespace {
bool duckRange(const duckReq& r) { return r.on && r.pct >= 1 && r.pct <= 100; }
}  // namespace

void duckWorker::request(const duckReq& r, time_point now) {
  if (duckRange(r)) {
    // While ducked, a new request only cancels a pending restore: the levels stay as they are.
    if (!ducked_) duck(r.pct);
    ducked_ = true;
    restoreAt_.reset();
    return;
  }
  // A stop: the restore time is set by the first stop only.
  if (ducked_ && !restoreAt_) restoreAt_ = now + hangOver;
}

void duckWorker::tick(time_point now) {
  if (ducked_ && restoreAt_ && now > *restoreAt_) restore();
}

void duckWorker::duck(std::int64_t pct) {
  std::uint32_t self = src_.selfId();
  src_.sessions([&](audioSession& s) {
    std::uint32_t pid = s.processId();
    bool system = s.systemSounds();
    if (duckSpared(system, pid, self, src_)) return;
    auto vol = s.volume();
    if (!vol) return;
    auto level = vol->get();
    if (!level) return;  // the volume is released with vol
    vol->set(duckLevel(*level, pct));
    sessions_.push_back({std::move(vol), *level});
  });
}

void duckWorker::restore() {
  for (auto& s : sessions_) {
    s.vol->set(s.orig);
    s.vol.reset();
  }
  sessions_.clear();
  ducked_ = false;
  restoreAt_.reset();
}

void duckLoop(duckQueue& q, audioSource& src, duckClock& clock, const std::function<bool()>& running) {
  duckWorker worker(src);
  auto nextTick = clock.now() + duckTick;
  while (running()) {
    if (auto r = clock.next(q, nextTick)) {
      worker.request(*r, clock.now());
      continue;
    }
    auto now = clock.now();
    worker.tick(now);
    // Like a ticker: a late tick is not made up for.
    do nextTick += duckTick;
    while (nextTick <= now);
  }
}

void duckService::set(bool on, std::int64_t pct) {
  std::call_once(once_, [this] {
    started_ = true;
    launch_(queue_);
  });
  queue_.push({on, pct});
}

void duckService::stop(const std::function<void(int ms)>& sleep) {
  if (!started_) return;
  set(false, 0);
  sleep(duckStopWaitMs);
}

}  // namespace bh
