/*
 * Keeps the overlay's records as snapshots that are replaced, not edited. A writer takes writers_,
 * builds a new state or picture table from the current one, then swaps the pointer in under mu_;
 * copy() takes the pointers under mu_ alone, so slow work does not hold up a paint. The lock order
 * is writers_ before mu_, and the hooks are called with neither held. Separately, ovPictureQueue
 * holds picture messages for a single worker under its own lock, and ovDrawnOf with ovSameDrawing
 * decides whether a new paint would differ from the last.
 */
#include "overlay/shared.h"

#include <algorithm>
#include <utility>

namespace bh {

namespace {
// The picture a participant is drawn with, or none (initials).
ovPic pictureOf(const ovInputs& in, const ovP& p) {
  if (p.Av == 0) return nullptr;
  auto it = in.avatars->find(p.ID);
  return it == in.avatars->end() ? nullptr : it->second.bmp;
}
}  // namespace

ovDrawn ovDrawnOf(const ovInputs& in) {
  ovDrawn d{in.state, in.noteShowing, in.noteShowing ? in.noteTitle : "", in.noteShowing ? in.noteText : "", {}};
  for (const ovP& p : in.state->P) d.pictures.emplace_back(pictureOf(in, p));
  return d;
}

bool ovSameDrawing(const ovDrawn& d, const ovInputs& in) {
  // The pointer test spares a deep comparison when nothing was published. The loop below indexes
  // d.pictures by the current participants, so it relies on the two lists being equal here.
  if (!d.state || !(d.state == in.state || *d.state == *in.state)) return false;
  if (d.noteShowing != in.noteShowing) return false;
  if (in.noteShowing && (d.noteTitle != in.noteTitle || d.noteText != in.noteText)) return false;
  for (std::size_t i = 0; i < in.state->P.size(); ++i) {
    // The same picture object, or none both times: owner_before orders by the owning block, which
    // outlives the picture, so a new picture at a released one's address still differs.
    ovPic now = pictureOf(in, in.state->P[i]);
    const std::weak_ptr<const void>& then = d.pictures[i];
    // Only a never-assigned weak_ptr is equivalent to an empty one; an expired one is not, so a
    // picture since dropped counts as a change.
    bool wasNone = !then.owner_before(std::weak_ptr<const void>()) && !std::weak_ptr<const void>().owner_before(then);
    if (!now) {
      if (!wasNone) return false;
    } else if (then.owner_before(now) || now.owner_before(then)) {
      return false;
    }
  }
  return true;
}

bool ovPictureQueue::push(std::string id, std::string payload) {
  std::lock_guard lock(mu_);
  auto same = std::find_if(queue_.begin(), queue_.end(), [&](const auto& e) { return e.first == id; });
  // Adding before subtracting keeps the unsigned total from wrapping: with 10 bytes waiting,
  // replacing 4 by 6 gives 16, then 12. The replaced message keeps its place in the queue.
  bytes_ += payload.size();
  if (same != queue_.end()) {
    bytes_ -= same->second.size();
    same->second = std::move(payload);
  } else {
    queue_.emplace_back(std::move(id), std::move(payload));
  }
  // Two payloads of 20 MiB make 40, over the 32 MiB limit, so the front one goes.
  while (bytes_ > kMaxWaitingBytes && queue_.size() > 1) {
    bytes_ -= queue_.front().second.size();
    queue_.pop_front();
  }
  if (running_) return false;
  running_ = true;
  return true;
}

std::optional<std::string> ovPictureQueue::take() {
  std::lock_guard lock(mu_);
  if (queue_.empty()) {
    // Cleared under the same lock that saw the queue empty, so a later push() returns true and no
    // message is left without a worker.
    running_ = false;
    return std::nullopt;
  }
  std::string payload = std::move(queue_.front().second);
  queue_.pop_front();
  bytes_ -= payload.size();
  return payload;
}

void ovPictureQueue::noWorker() {
  std::lock_guard lock(mu_);
  // The queue is kept; the next push() asks for a worker again.
  running_ = false;
}

std::size_t ovPictureQueue::waiting() {
  std::lock_guard lock(mu_);
  // A running worker counts as one, covering the message it has already taken out.
  return queue_.size() + (running_ ? 1 : 0);
}

std::string_view ovPictureId(std::string_view payload) {
  std::size_t bar = payload.find('|');
  return bar == std::string_view::npos ? std::string_view() : payload.substr(0, bar);
}

void ovShared::setJson(std::string_view payload) {
  if (auto st = ovJsonState(payload)) ovApply(std::move(*st));
}

void ovShared::ovApply(ovState st) {
  for (ovP& p : st.P) p.N = ovTrim(p.N);
  auto now = hooks_.now();
  {
    std::lock_guard lock(mu_);
    if (st.P.empty() && window_ == 0 && !(now < noteUntil_)) return;
  }
  hooks_.start();
  {
    std::lock_guard w(writers_);
    // Must precede the move below, which empties st.
    touch(st);
    publish(std::make_shared<const ovState>(std::move(st)));
  }
  hooks_.kick();
}

void ovShared::publish(std::shared_ptr<const ovState> st) {
  std::lock_guard lock(mu_);
  state_.swap(st);
  // The replaced state goes with st, after the lock.
}

// A state names its participants' pictures: they count as used now.
void ovShared::touch(const ovState& st) {
  ++useClock_;
  for (const ovP& p : st.P)
    if (auto it = lastUse_.find(p.ID); it != lastUse_.end()) it->second = useClock_;
}

void ovShared::avatar(std::string_view payload, const std::function<ovPic(const std::string&)>& make) {
  auto msg = ovParseAvatar(payload);
  if (!msg) return;
  hooks_.start();
  // Decoding runs before any lock is taken; a null result leaves the cached picture as it was.
  ovPic pic = make(msg->bytes);
  if (!pic) return;
  std::shared_ptr<const ovAvatars> replaced;
  {
    std::lock_guard w(writers_);
    std::shared_ptr<const ovState> st;
    {
      std::lock_guard lock(mu_);
      replaced = avatars_;
      st = state_;
    }
    // A new table, made outside the overlay lock; paints keep drawing from the one they took.
    auto table = std::make_shared<ovAvatars>(*replaced);
    (*table)[msg->id] = ovAvImg{msg->ver, std::move(pic)};
    lastUse_[msg->id] = ++useClock_;
    // Past the limit the least recently used go, but never a picture the current state shows.
    while (table->size() > kMaxPictures) {
      auto oldest = lastUse_.end();
      for (auto it = lastUse_.begin(); it != lastUse_.end(); ++it) {
        bool shown = std::any_of(st->P.begin(), st->P.end(), [&](const ovP& p) { return p.ID == it->first; });
        if (!shown && (oldest == lastUse_.end() || it->second < oldest->second)) oldest = it;
      }
      // Everything cached is on show, so the table may stay above the limit.
      if (oldest == lastUse_.end()) break;
      // The key belongs to the lastUse_ entry, so that entry is erased second. Both maps must lose
      // the id together.
      table->erase(oldest->first);
      lastUse_.erase(oldest);
    }
    std::shared_ptr<const ovAvatars> next = std::move(table);
    std::lock_guard lock(mu_);
    avatars_.swap(next);
  }
  // The replaced table, and with it any picture no paint holds, is released here, outside the lock.
  hooks_.kick();
}

void ovShared::note(std::string_view payload) {
  ovNoteMsg n = ovParseNote(payload);
  hooks_.start();
  auto now = hooks_.now();
  {
    std::lock_guard w(writers_);
    std::shared_ptr<const ovState> moved;
    if (!n.pos.empty()) {
      std::shared_ptr<const ovState> st;
      {
        std::lock_guard lock(mu_);
        st = state_;
      }
      // Published states are shared with paints, so the position changes on a copy. Holding
      // writers_ keeps another state from being published in between and then overwritten.
      auto changed = std::make_shared<ovState>(*st);
      changed->Pos = std::move(n.pos);
      moved = std::move(changed);
    }
    std::shared_ptr<const ovNoteMsg> texts = std::make_shared<const ovNoteMsg>(std::move(n));
    // Text, deadline and position change in one hold, so no paint sees a mixture.
    std::lock_guard lock(mu_);
    note_.swap(texts);
    noteUntil_ = now + kNoteShows;
    if (moved) state_.swap(moved);
  }
  hooks_.kick();
  // The note ends at 6 s and this kick comes at 6.2 s, so that repaint finds it expired.
  hooks_.kickAfterNote();
}

void ovShared::hide() {
  if (window() != 0) setLines("");
}

void ovShared::setWindow(uintptr_t window) {
  std::lock_guard lock(mu_);
  window_ = window;
}

uintptr_t ovShared::window() {
  std::lock_guard lock(mu_);
  return window_;
}

ovInputs ovShared::copy() {
  auto now = hooks_.now();
  ovInputs in;
  std::shared_ptr<const ovNoteMsg> texts;
  {
    std::lock_guard lock(mu_);
    in.state = state_;
    in.avatars = avatars_;
    in.noteShowing = now < noteUntil_;
    texts = note_;
  }
  // The strings are copied after the lock is released, with texts keeping them alive, and even for
  // an expired note; noteShowing decides whether they count.
  if (texts) {
    in.noteTitle = texts->title;
    in.noteText = texts->text;
  }
  return in;
}

}  // namespace bh
