#pragma once
// What the window does at the end of the user's session, and when an installer's Restart Manager
// asks it to close (WM_QUERYENDSESSION, WM_ENDSESSION).
namespace bh {

// WM_ENDSESSION's lParam flag of the Restart Manager's request: the application is to close
// (ENDSESSION_CLOSEAPP, "Shutting Down" on Microsoft Learn). Unlike a log-off, nothing ends the
// process for it: it must end itself, or the installer waits for it.
inline constexpr unsigned kEndSessionCloseApp = 0x1;

enum class SessionAct {
  none,     // the end was called off
  cleanUp,  // the system ends the process after this: leave nothing behind, and wait for that
  quit,     // end the program the clean way, as its "quit" does
};
SessionAct sessionEndAction(bool ending, unsigned flags);

}  // namespace bh
