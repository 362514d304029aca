#include "voice/ducking.h"

#include <algorithm>
#include <set>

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

void duckQueue::pushAlways(const duckReq& r) {
  {
    std::lock_guard g(lock_);
    items_.push_back(r);
  }
  ready_.notify_one();
}

void duckQueue::ack() {
  {
    std::lock_guard g(lock_);
    ++acks_;
  }
  acked_.notify_all();
}

std::uint64_t duckQueue::acks() {
  std::lock_guard g(lock_);
  return acks_;
}

bool duckQueue::waitAck(std::uint64_t seen, time_point deadline) {
  std::unique_lock g(lock_);
  return acked_.wait_until(g, deadline, [&] { return acks_ > seen; });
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
  if (r.now) {
    ended_ = true;
    if (ducked_) restore();
    return;
  }
  if (duckRange(r)) {
    if (ended_) return;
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
  duckJournal::hold held(journal_);
  if (!held) return;
  auto j = journal_.read();
  // Without the journal's entries a level read now might be one an earlier run lowered, and a new
  // journal would lose them: nothing goes down. A damaged journal is simply replaced below.
  if (j.unreadable) return;
  // Levels an earlier run left lowered go back first, or this duck would take them for the
  // originals. Those of another copy that is still ducking (one shutting down while this one
  // started) are its own to put back: they stay, and their sessions are left alone below. This
  // worker holds none of its own now, so those left from its earlier restores are leftovers.
  const std::string owner = journal_.owner();
  duckLeftovers left(std::move(j.entries), [&](const duckEntry& e) { return journal_.live(e); });
  src_.everySession([&](audioSession& s) { left.visit(s); });
  std::vector<duckEntry> book = left.remaining();
  // A session whose old level is not back is left alone: its level is not its own.
  std::set<std::string> pending;
  for (const auto& e : book) pending.insert(e.id);
  std::int64_t now = journal_.now();
  std::uint32_t self = src_.selfId();
  std::vector<duckSess> lowered;
  src_.sessions([&](audioSession& s) {
    if (s.expired()) return;
    std::string id = s.identifier();
    // Without an identifier the level could not be found again after a crash.
    if (id.empty() || pending.contains(id)) return;
    std::uint32_t pid = s.processId();
    if (duckSpared(s.systemSounds(), pid, self, src_)) return;
    auto vol = s.volume();
    if (!vol) return;
    auto level = vol->get();
    if (!level) return;  // the volume is released with vol
    lowered.push_back({std::move(vol), {id, src_.procExe(pid), *level, duckLevel(*level, pct), now, owner}});
  });
  for (const auto& s : lowered) book.push_back(s.entry);
  // Nothing goes down that is not on record first.
  if (!journal_.write(book)) return;
  for (auto& s : lowered) {
    s.vol->set(s.entry.set);  // a level that did not change reads as the user's at the restore
    sessions_.push_back(std::move(s));
  }
  // From here the replay (a start's, held up by the lock) must not take these for leftovers.
  journal_.ducking(!sessions_.empty());
}

void duckWorker::restore() {
  duckJournal::hold held(journal_);
  auto j = journal_.read();
  // The journal can be rewritten only when this pass holds it and has read it whole. Otherwise
  // it keeps this duck's entries, and a later replay finds those levels back and drops them.
  bool rewrite = held && !j.unreadable;
  std::vector<duckEntry> book = std::move(j.entries);
  std::vector<duckEntry> unconfirmed;
  for (auto& s : sessions_) {
    if (auto at = std::find(book.begin(), book.end(), s.entry); at != book.end()) book.erase(at);
    bool expired = s.vol->expired();
    putBack how = restoreLevel(*s.vol, s.entry.set, s.entry.orig);
    // An ended session's word is not taken: the live sessions are asked below.
    if (expired)
      unconfirmed.push_back(s.entry);
    else if (!putBackDone(how))
      book.push_back(s.entry);
    s.vol.reset();
  }
  if (!unconfirmed.empty()) {
    // The program may have started again: its new session holds the level Windows kept.
    duckLeftovers left(std::move(unconfirmed));
    src_.everySession([&](audioSession& s) { left.visit(s); });
    for (auto& e : left.remaining()) book.push_back(std::move(e));
  }
  if (rewrite) journal_.write(book);  // empty, and so removed, once every level is back
  journal_.ducking(false);
  sessions_.clear();
  ducked_ = false;
  restoreAt_.reset();
}

void duckLoop(duckQueue& q, audioSource& src, duckJournal& journal, duckClock& clock,
              const std::function<bool()>& running) {
  duckWorker worker(src, journal);
  auto nextTick = clock.now() + duckTick;
  while (running()) {
    if (auto r = clock.next(q, nextTick)) {
      worker.request(*r, clock.now());
      if (r->now) q.ack();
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

bool duckService::stop(std::chrono::milliseconds bound) {
  if (!started_) return true;
  std::uint64_t seen = queue_.acks();
  queue_.pushAlways({false, 0, true});
  return queue_.waitAck(seen, std::chrono::steady_clock::now() + bound);
}

}  // namespace bh
