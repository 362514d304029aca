#pragma once
// The voice helpers' Windows pieces that tests and the routing glue reach directly.
#include "base/raii_win.h"
#include "base/win.h"
#include <memory>

#include "voice/ducking.h"
#include "voice/keys.h"

namespace bh {

// The lower-cased file name of a process's executable ("cs2.exe"), or empty when it cannot be read.
// Ducking spares processes by it, and game focus finds the game by it.
std::string procExe(std::uint32_t pid);

// The display name of a virtual-key code: "Mouse 3" to "Mouse 5" for the side mouse buttons, the
// keyboard layout's name, or "#" and the code when the layout has none.
std::string keyName(int code);

// The first visible top-level window of a supported game ("Valve001" windows before "SDL_app"
// ones, each in the system's window order), or null.
HWND gameWindow();

// The sessions of the default playback device through Core Audio. Call on a thread in the
// multithreaded apartment.
std::unique_ptr<audioSource> coreAudio();

// The journal of lowered levels: a file on a local disk of the user's, shared by the worker, the
// replay at start and the other copies of the program.
std::string duckJournalPath();
// How the journal names the copy of the program in process pid ("<pid>.<start time>"), so the
// other copies can tell whether it still runs; empty when the process cannot be opened.
std::string duckOwner(std::uint32_t pid);
duckJournal& processJournal();

// The process's key slots and capture flag.
keyShared& hkShared();
// Starts a monitor task for hkShared(); its callers make sure it runs once.
void hkLaunch();

// The keyboard as the monitor reads it: GetAsyncKeyState, keyName, and a sleep.
class winKeys : public keySource {
 public:
  winKeys();
  bool down(int code) override;
  std::string name(int code) override;
  bool foregroundIsOurs() override;
  void sleep(int ms) override;
  bool foregroundElevated() override;
  void tellKeysBlocked() override;

 private:
  unique_handle timer_;  // a high-resolution waitable timer, when the system has one
  // The window in front at the last look and its answer: a process's elevation does not change,
  // so it is read again only when another window comes to the front.
  HWND front_ = nullptr;
  bool frontElevated_ = false;
};

// Whether the window's process runs elevated. Its token may be closed to this unelevated process:
// access denied there counts as elevated, since that is what an elevated process of the same user
// answers, and the keys are hidden from here either way. No window, the program's own, or a
// process that is gone counts as not elevated.
bool windowElevated(HWND window);

}  // namespace bh
