/*
 * Decides from the foreground window's owner, class, bounds and notification state whether the
 * screen is taken, and reduces repeated answers to one notice per change.
 */
#include "overlay/fullscreen.h"

namespace bh {

bool ovBlocked(ovScreenFacts& f, std::optional<ovRect>* covered) {
  if (!f.hasForeground() || f.foregroundIsOurs()) return false;
  std::string cls = f.foregroundClass();
  if (cls.empty() || cls == "Progman" || cls == "WorkerW" || cls == "Shell_TrayWnd") return false;
  auto bounds = f.foregroundBounds();
  if (!bounds) return false;
  const auto& [w, m] = *bounds;
  // A window that overhangs its monitor, as a maximised one may with its borders, also counts as
  // covering it.
  if (!(w.L <= m.L && w.T <= m.T && w.R >= m.R && w.B >= m.B)) return false;
  if (covered) *covered = m;
  if (auto state = f.notificationState(); state && *state == kQunsRunningD3DFullScreen) return true;
  return f.dispModeChanged();
}

bool ovModeDiffers(const std::optional<ovMode>& cur, const std::optional<ovMode>& reg) {
  if (!cur || !reg || reg->w == 0) return false;
  return cur->w != reg->w || cur->h != reg->h;
}

void ovSetBlocked(std::atomic<bool>& flag, bool b, const std::function<void(const std::string&)>& post) {
  // exchange returns the old value, so an unchanged answer posts nothing.
  if (flag.exchange(b) == b) return;
  if (post) post(b ? "ov-fs:1" : "ov-fs:0");
}

}  // namespace bh
