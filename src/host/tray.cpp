/*
 * Stateless tray decisions; the one thing changed is the caller's balloon flag.
 */
#include "host/tray.h"

namespace bh {

CloseAct closeAction(bool tray, bool quitting) { return tray && !quitting ? CloseAct::hide : CloseAct::destroy; }

bool takeBalloon(bool& hintShown) {
  if (hintShown) return false;
  hintShown = true;
  return true;
}

TrayAct trayAction(unsigned m) {
  // A double click also sends button-up, so front can repeat.
  if (m == kLButtonUp || m == kLButtonDblClk) return TrayAct::front;
  if (m == kRButtonUp) return TrayAct::menu;
  return TrayAct::none;
}

MenuAct menuAction(int id) {
  if (id == kMenuOpen) return MenuAct::front;
  if (id == kMenuQuit) return MenuAct::quit;
  // Includes 0, which TrackPopupMenu returns for a dismissed menu.
  return MenuAct::none;
}

}  // namespace bh
