// Audio ducking's Windows side: Core Audio sessions of the default playback device, the worker
// thread, and the journal file in the user's own profile.
#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <ctime>
#include <thread>

#include "base/fs_win.h"
#include "base/path.h"
#include "base/identity.h"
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
  bool set(float level) override { return v_->SetMasterVolume(level, nullptr) == S_OK; }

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
  std::string identifier() override {
    unique_cotaskmem_string id;
    if (c_->GetSessionIdentifier(id.put()) != S_OK || !id) return {};
    return narrow(id.get());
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

HRESULT systemDevices(IMMDeviceEnumerator** out) {
  return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                          reinterpret_cast<void**>(out));
}
std::atomic<audioDevices> devicesFrom{systemDevices};

class winAudio : public audioSource {
 public:
  std::uint32_t selfId() override { return GetCurrentProcessId(); }
  std::string procExe(std::uint32_t pid) override { return bh::procExe(pid); }
  void sessions(const std::function<void(audioSession&)>& visit) override {
    com_ptr<IMMDeviceEnumerator> devices;
    if (devicesFrom(devices.put()) != S_OK || !devices) return;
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

void useAudioDevices(audioDevices source) { devicesFrom = source ? source : systemDevices; }

namespace {

// The journal is a file in the user's own profile, replaced whole: a new copy is flushed to disk,
// then moved over the old one, so a crash or a power cut leaves either the old or the new.
class fileStore : public duckStore {
 public:
  explicit fileStore(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> load() override {
    if (!fileExists(path_)) return std::nullopt;
    auto text = readFile(path_);
    return text ? *text : std::string();  // unreadable counts as damaged: replaced, not trusted
  }
  bool save(std::string_view text) override {
    std::string folder(parentOf(path_));
    std::string next = path_ + ".new";
    return createFolder(folder) && writeFile(next, text, Flush::yes) &&
           moveFile(next, path_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  void clear() override { deleteFile(path_); }
  std::int64_t now() override { return static_cast<std::int64_t>(std::time(nullptr)); }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<duckStore> duckFileStore(std::string path) { return std::make_unique<fileStore>(std::move(path)); }

std::string duckJournalPath() { return joinPath(baseDir(), "ducked-levels.txt"); }

duckJournal& processJournal() {
  static duckJournal& j = *new duckJournal(*new fileStore(duckJournalPath()));
  return j;
}

namespace {

// The worker owns every Core Audio object, on its own thread in the multithreaded apartment.
void duckWorkerThread(duckQueue& q) {
  com_init com(COINIT_MULTITHREADED);
  auto audio = coreAudio();
  steadyDuckClock clock;
  duckLoop(q, *audio, processJournal(), clock);
}

// One replay on a thread of its own in the multithreaded apartment, like the worker's.
struct replayRun {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
};
std::shared_ptr<replayRun> startReplay() {
  auto run = std::make_shared<replayRun>();
  std::thread([run] {
    {
      com_init com(COINIT_MULTITHREADED);
      duckReplay(*coreAudio(), processJournal());
    }
    std::lock_guard g(run->lock);
    run->finished = true;
    run->done.notify_all();
  }).detach();
  return run;
}

// Lives until the process ends and is never destroyed: the worker waits on its queue to the end.
duckService& service() {
  static duckService& s = *new duckService([](duckQueue& q) { std::thread(duckWorkerThread, std::ref(q)).detach(); });
  return s;
}

}  // namespace

void duckSet(bool on, std::int64_t pct) { service().set(on, pct); }

void duckStop() { service().stop(duckStopBound); }

void duckReplayAtStart() { startReplay(); }

bool duckReplayNow(int ms) {
  auto run = startReplay();
  std::unique_lock g(run->lock);
  return run->done.wait_for(g, std::chrono::milliseconds(ms), [&] { return run->finished; });
}

}  // namespace bh
