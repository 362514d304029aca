#pragma once
// Seams of the ducking adapter for the Wine tests: where Core Audio comes from and a journal file
// of a test's own. The program itself never calls these.
#include <memory>
#include <string>

#include "base/win.h"
#include "voice/duckjournal.h"

struct IMMDeviceEnumerator;

namespace bh {

// Where coreAudio gets its device enumerator: the system's MMDeviceEnumerator unless a test hands
// in its own (null puts the system's back).
using audioDevices = HRESULT (*)(IMMDeviceEnumerator** out);
void useAudioDevices(audioDevices source);

// A journal file at `path`, written whole and flushed before it replaces the old one, under the
// named lock of that path.
std::unique_ptr<duckStore> duckFileStore(std::string path);

}  // namespace bh
