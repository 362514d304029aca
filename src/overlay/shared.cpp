#include "overlay/shared.h"

#include <utility>

namespace bh {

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
    std::lock_guard lock(mu_);
    state_ = std::move(st);
  }
  hooks_.kick();
}

void ovShared::avatar(std::string_view payload, const std::function<ovPic(const std::string&)>& make) {
  auto msg = ovParseAvatar(payload);
  if (!msg) return;
  hooks_.start();
  ovPic pic = make(msg->bytes);
  if (!pic) return;
  ovPic replaced;
  {
    std::lock_guard lock(mu_);
    ovAvImg& slot = avatars_[msg->id];
    replaced = std::exchange(slot.bmp, std::move(pic));
    slot.ver = msg->ver;
    // The replaced picture is let go here, under the lock; it is released now unless a paint
    // still holds it, and then when that paint ends.
    replaced.reset();
  }
  hooks_.kick();
}

void ovShared::note(std::string_view payload) {
  ovNoteMsg n = ovParseNote(payload);
  hooks_.start();
  auto now = hooks_.now();
  {
    std::lock_guard lock(mu_);
    noteTitle_ = std::move(n.title);
    noteText_ = std::move(n.text);
    noteUntil_ = now + kNoteShows;
    if (!n.pos.empty()) state_.Pos = std::move(n.pos);
  }
  hooks_.kick();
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
  std::lock_guard lock(mu_);
  return ovInputs{state_, noteTitle_, noteText_, now < noteUntil_, avatars_};
}

}  // namespace bh
