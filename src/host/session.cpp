/*
 * A called-off end gives none whatever the flags; otherwise the close-app bit decides.
 */
#include "host/session.h"

namespace bh {

SessionAct sessionEndAction(bool ending, unsigned flags) {
  if (!ending) return SessionAct::none;
  return (flags & kEndSessionCloseApp) ? SessionAct::quit : SessionAct::cleanUp;
}

}  // namespace bh
