/*
 * Turns polled key states into short texts for the page. The page's requests change a small state
 * held under one lock, and the first request that needs the monitor launches it. The monitor loop
 * copies that state at each poll, then either checks the bound slots or, while a capture waits,
 * looks for a new press. Both paths compare with what the previous poll saw, and that memory
 * belongs to the loop alone, so it needs no lock.
 */
#include "voice/keys.h"

#include "voice/decimal.h"

#include <utility>

namespace bh {

void keyShared::bind(const keySlots& slots) {
  std::lock_guard g(lock_);
  slots_ = slots;
}

void keyShared::setCapture(bool on) {
  std::lock_guard g(lock_);
  capture_ = on;
}

void keyShared::snapshot(keySlots& slots, bool& capture) {
  std::lock_guard g(lock_);
  slots = slots_;
  capture = capture_;
}

// Reading and clearing under one lock tells the caller whether it was the one that ended the
// capture.
bool keyShared::cancelCapture() {
  std::lock_guard g(lock_);
  return std::exchange(capture_, false);
}

bool keyShared::claimMonitor() {
  std::lock_guard g(lock_);
  if (running_) return false;
  running_ = true;
  return true;
}

keySlots parseKeyList(std::string_view list) {
  keySlots slots{};
  // "70,,300" binds slot 0 to 70; slot 1 is empty and 300 is above 254, so both stay 0, and the
  // missing fields leave slots 3 to 5 at 0.
  for (int i = 0; i < keySlotCount; ++i) {
    std::size_t comma = list.find(',');
    std::string_view field = list.substr(0, comma);
    auto n = parseDecimal(field);
    if (n && *n >= keyFirst && *n <= keyLast) slots[i] = static_cast<int>(*n);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return slots;
}

namespace {

void hkStart(keyShared& shared, const std::function<void()>& launch) {
  if (shared.claimMonitor()) launch();
}

}  // namespace

void keysRequest(keyShared& shared, std::string_view list, const std::function<void()>& launch) {
  // Bound before the launch, so the monitor's first poll already finds the slots.
  shared.bind(parseKeyList(list));
  hkStart(shared, launch);
}

void keyCaptureRequest(keyShared& shared, const std::function<void()>& launch) {
  shared.setCapture(true);
  hkStart(shared, launch);
}

void keyCancelRequest(keyShared& shared) { shared.setCapture(false); }

void keyDeactivated(keyShared& shared, const postFn& post) {
  if (shared.cancelCapture()) post("key-cap:0:");
}

namespace {

// The texts of each slot, made once: a poll that sends one copies a short string (no allocation).
struct slotTexts {
  std::string press, release;
};
const std::array<slotTexts, keySlotCount>& texts() {
  static const auto t = [] {
    std::array<slotTexts, keySlotCount> r;
    for (int i = 0; i < keySlotCount; ++i) {
      // Slot 0 gets "key:ptt:1" and "key:ptt:0"; slot 1 gets "key:mute" and an empty release,
      // which slotPoll does not post.
      std::string base = "key:";
      base += keySlotNames[i];
      r[i] = keySlotHolds(i) ? slotTexts{base + ":1", base + ":0"} : slotTexts{base, {}};
    }
    return r;
  }();
  return t;
}

// Left and right Shift, Ctrl and Alt: capture reports the generic codes 16, 17 and 18 instead.
bool sidedModifier(int code) { return code >= keySidedFirst && code <= keySidedLast; }

std::string captureText(int code, const std::string& name) {
  std::string t = "key-cap:";
  t += std::to_string(code);
  t += ':';
  t += name;
  return t;
}

}  // namespace

int hkMonitor::poll(keyShared& shared, keySource& keys, const postFn& post) {
  keySlots slots;
  bool capture;
  shared.snapshot(slots, capture);
  if (capture) return capturePoll(shared, keys, post);
  baselineTaken_ = false;  // the next capture starts from a fresh baseline
  return slotPoll(slots, keys, post);
}

int hkMonitor::slotPoll(const keySlots& slots, keySource& keys, const postFn& post) {
  bool anyBound = false;
  for (int i = 0; i < keySlotCount; ++i) {
    if (slots[i] == 0) {
      // Forgotten without a release text; a slot bound later to a key already held posts a press.
      prev_[i] = false;
      continue;
    }
    anyBound = true;
    bool down = keys.down(slots[i]);
    if (down == prev_[i]) continue;
    prev_[i] = down;
    if (down) post(texts()[i].press);
    else if (keySlotHolds(i)) post(texts()[i].release);
  }
  // Updated even with nothing bound, so unbinding the last slot under an elevated window still
  // posts "key-blocked:0".
  block_.update(anyBound && keys.foregroundElevated(), post, keys);
  return anyBound ? hkBoundMs : hkIdleMs;
}

void keyBlock::update(bool blocked, const postFn& post, keySource& keys) {
  if (blocked == blocked_) return;
  blocked_ = blocked;
  post(blocked ? "key-blocked:1" : "key-blocked:0");
  if (blocked && !told_) {
    told_ = true;
    keys.tellKeysBlocked();
  }
}

int hkMonitor::capturePoll(keyShared& shared, keySource& keys, const postFn& post) {
  // Another program has the keyboard: read nothing, and take a fresh baseline when ours is back,
  // so a key typed there and still held then waits for a new press.
  if (!keys.foregroundIsOurs()) {
    baselineTaken_ = false;
    return hkCaptureMs;
  }
  // Keys already held when capture starts are not captured until pressed again.
  if (!baselineTaken_) {
    for (int code = keyFirst; code <= keyLast; ++code) baseline_[code] = keys.down(code);
  }
  // The lowest code wins: if 65 and 70 both go down between two polls, 65 is reported.
  for (int code = keyFirst; code <= keyLast; ++code) {
    if (sidedModifier(code)) continue;
    bool down = keys.down(code);
    if (down && !baseline_[code]) {
      // Cleared before posting, so a new capture requested in answer to the text is not wiped out.
      shared.captured();
      if (code == keyEscape) post("key-cap:0:");
      else post(captureText(code, keys.name(code)));
      baselineTaken_ = false;
      return hkCaptureMs;
    }
    // A key held at the start turns false here once it is let go, and its next press is then
    // captured.
    baseline_[code] = down;
  }
  baselineTaken_ = true;
  return hkCaptureMs;
}

void hkLoop(keyShared& shared, keySource& keys, const postFn& post, const std::function<bool()>& running) {
  // One monitor serves the whole loop, since changes show only against the state it kept from
  // earlier polls.
  hkMonitor monitor;
  while (running()) keys.sleep(monitor.poll(shared, keys, post));
}

std::string_view mouseKeyName(int code) {
  switch (code) {
    case keyMouse3: return "Mouse 3";
    case keyMouse4: return "Mouse 4";
    case keyMouse5: return "Mouse 5";
    default: return {};
  }
}

// Left arrow (37), for one, shares its scan code with numeric-pad 4, and the flag tells them
// apart.
bool extendedKey(int code) {
  return (code >= 33 && code <= 40) || code == 45 || code == 46 || code == 91 || code == 92 || code == 111 ||
         code == 144 || code == 163 || code == 165;
}

std::string unnamedKey(int code) {
  std::string t = "#";
  t += std::to_string(code);
  return t;
}

}  // namespace bh
