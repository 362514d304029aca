// Audio ducking's Windows side: Core Audio sessions of the default playback device, the worker
// thread.
#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <thread>

#include "base/raii_win.h"
#include "base/win.h"
#include "voice/duck.h"
#include "voice/ducking.h"
#include "voice/voice_win.h"

namespace bh {

namespace {

class winVolume : public duckVolume {
 public:
  explicit winVolume(com_ptr<ISimpleAudioVolume> v) : v_(std::move(v)) {}
  std::optional<float> get() override {
    float level = 0;
    if (v_->GetMasterVolume(&level) != S_OK) return std::nullopt;
    return level;
  }
  void set(float level) override { v_->SetMasterVolume(level, nullptr); }

 private:
  com_ptr<ISimpleAudioVolume> v_;
};

// Borrows the session control for the length of one visit.
class winSession : public audioSession {
 public:
  explicit winSession(IAudioSessionControl2* c) : c_(c) {}
  std::uint32_t processId() override {
    DWORD pid = 0;
    c_->GetProcessId(&pid);
    return pid;
  }
  bool systemSounds() override { return c_->IsSystemSoundsSession() == S_OK; }
  std::unique_ptr<duckVolume> volume() override {
    com_ptr<ISimpleAudioVolume> v;
    if (c_->QueryInterface(__uuidof(ISimpleAudioVolume), v.putVoid()) != S_OK || !v) return nullptr;
    return std::make_unique<winVolume>(std::move(v));
  }

 private:
  IAudioSessionControl2* c_;
};

class winAudio : public audioSource {
 public:
  std::uint32_t selfId() override { return GetCurrentProcessId(); }
  std::string procExe(std::uint32_t pid) override { return bh::procExe(pid); }
  void sessions(const std::function<void(audioSession&)>& visit) override {
    com_ptr<IMMDeviceEnumerator> devices;
    if (CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                         devices.putVoid()) != S_OK || !devices)
      return;
    com_ptr<IMMDevice> device;
    if (devices->GetDefaultAudioEndpoint(eRender, eConsole, device.put()) != S_OK || !device) return;
    com_ptr<IAudioSessionManager2> manager;
    if (device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_ALL, nullptr, manager.putVoid()) != S_OK || !manager)
      return;
    com_ptr<IAudioSessionEnumerator> list;
    if (manager->GetSessionEnumerator(list.put()) != S_OK || !list) return;
    int count = 0;
    if (list->GetCount(&count) != S_OK) count = 0;
    for (int i = 0; i < count; ++i) {
      com_ptr<IAudioSessionControl> control;
      if (list->GetSession(i, control.put()) != S_OK || !control) continue;
      com_ptr<IAudioSessionControl2> control2;
      if (control->QueryInterface(__uuidof(IAudioSessionControl2), control2.putVoid()) != S_OK || !control2) continue;
      winSession s(control2.get());
      visit(s);
    }
  }
};

}  // namespace

std::unique_ptr<audioSource> coreAudio() { return std::make_unique<winAudio>(); }

namespace {

// The worker owns every Core Audio object, on its own thread in the multithreaded apartment.
void duckWorkerThread(duckQueue& q) {
  com_init com(COINIT_MULTITHREADED);
  auto audio = coreAudio();
  steadyDuckClock clock;
  duckLoop(q, *audio, clock);
}

// Lives until the process ends and is never destroyed: the worker waits on its queue to the end.
duckService& service() {
  static duckService& s = *new duckService([](duckQueue& q) { std::thread(duckWorkerThread, std::ref(q)).detach(); });
  return s;
}

}  // namespace

void duckSet(bool on, std::int64_t pct) { service().set(on, pct); }

void duckStop() {
  service().stop([](int ms) { Sleep(static_cast<DWORD>(ms)); });
}

}  // namespace bh
