#pragma once
// The voice helpers' Windows pieces that tests and the routing glue reach directly.
#include "base/raii_win.h"
#include "base/win.h"
#include <memory>

#include "voice/ducking.h"
#include "voice/keys.h"
#include "voice/route.h"

struct IMMDeviceEnumerator;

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

// Where coreAudio gets its device enumerator: the system's MMDeviceEnumerator unless tests hand
// in their own (null puts the system's back).
using audioDevices = HRESULT (*)(IMMDeviceEnumerator** out);
void useAudioDevices(audioDevices source);

// The journal of lowered levels: a file in the user's profile, shared by the worker and the
// replay at start.
std::string duckJournalPath();
// A journal file at `path`, written whole and flushed before it replaces the old one.
std::unique_ptr<duckStore> duckFileStore(std::string path);
duckJournal& processJournal();

// The routing's operations bound to the overlay, the ducking worker, the game focus and the key
// monitor of this process.
const voiceOps& winVoiceOps();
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

 private:
  unique_handle timer_;  // a high-resolution waitable timer, when the system has one
};

}  // namespace bh
