// Audio ducking's Windows side: Core Audio sessions of the playback devices, the worker thread,
// and the journal file on a local disk of the user's.
#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <ctime>
#include <thread>

#include "base/fs_win.h"
#include "base/path.h"
#include "base/identity.h"
#include "base/raii_win.h"
#include "base/win.h"
#include "base/messages.h"
#include "host/host.h"
#include "voice/duck.h"
#include "voice/duck_testing.h"
#include "voice/ducking.h"
#include "voice/voice_win.h"

namespace bh {

namespace {

// Whether a session has ended: GetState says expired, or its process has exited. A process that
// cannot be opened for another reason (an elevated one: access denied) still runs.
// https://learn.microsoft.com/windows/win32/api/audiosessiontypes/ne-audiosessiontypes-audiosessionstate
bool sessionExpired(IAudioSessionControl* c, HANDLE process) {
  AudioSessionState state = AudioSessionStateActive;
  if (c->GetState(&state) == S_OK && state == AudioSessionStateExpired) return true;
  return process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// The session's process, held so that a reused process id is never taken for it; null for the
// system sounds and for a process that cannot be opened.
unique_handle sessionProcess(std::uint32_t pid) {
  if (pid == 0) return unique_handle();
  return unique_handle(OpenProcess(SYNCHRONIZE, FALSE, pid));
}

bool processGone(std::uint32_t pid) {
  if (pid == 0) return false;
  unique_handle p(OpenProcess(SYNCHRONIZE, FALSE, pid));
  if (!p) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  return WaitForSingleObject(p.get(), 0) == WAIT_OBJECT_0;
}

class winVolume : public duckVolume {
 public:
  winVolume(com_ptr<ISimpleAudioVolume> v, com_ptr<IAudioSessionControl> c, std::uint32_t pid)
      : v_(std::move(v)), c_(std::move(c)), process_(sessionProcess(pid)) {}
  std::optional<float> get() override {
    float level = 0;
    if (v_->GetMasterVolume(&level) != S_OK) return std::nullopt;
    return level;
  }
  bool set(float level) override { return v_->SetMasterVolume(level, nullptr) == S_OK; }
  bool expired() override { return sessionExpired(c_.get(), process_.get()); }

 private:
  com_ptr<ISimpleAudioVolume> v_;
  com_ptr<IAudioSessionControl> c_;
  unique_handle process_;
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
    com_ptr<IAudioSessionControl> c;
    if (c_->QueryInterface(__uuidof(IAudioSessionControl), c.putVoid()) != S_OK || !c) return nullptr;
    return std::make_unique<winVolume>(std::move(v), std::move(c), processId());
  }
  bool expired() override { return sessionExpired(c_, nullptr) || processGone(processId()); }

 private:
  IAudioSessionControl2* c_;
};

HRESULT systemDevices(IMMDeviceEnumerator** out) {
  return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                          reinterpret_cast<void**>(out));
}
std::atomic<audioDevices> devicesFrom{systemDevices};

// Visits the sessions of one playback device.
void deviceSessions(IMMDevice* device, const std::function<void(audioSession&)>& visit) {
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

class winAudio : public audioSource {
 public:
  std::uint32_t selfId() override { return GetCurrentProcessId(); }
  std::string procExe(std::uint32_t pid) override { return bh::procExe(pid); }
  void sessions(const std::function<void(audioSession&)>& visit) override {
    com_ptr<IMMDeviceEnumerator> devices;
    if (devicesFrom(devices.put()) != S_OK || !devices) return;
    com_ptr<IMMDevice> device;
    if (devices->GetDefaultAudioEndpoint(eRender, eConsole, device.put()) != S_OK || !device) return;
    deviceSessions(device.get(), visit);
  }
  void everySession(const std::function<void(audioSession&)>& visit) override {
    com_ptr<IMMDeviceEnumerator> devices;
    if (devicesFrom(devices.put()) != S_OK || !devices) return;
    com_ptr<IMMDeviceCollection> all;
    if (devices->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, all.put()) != S_OK || !all) return;
    UINT count = 0;
    if (all->GetCount(&count) != S_OK) count = 0;
    for (UINT i = 0; i < count; ++i) {
      com_ptr<IMMDevice> device;
      if (all->Item(i, device.put()) != S_OK || !device) continue;
      deviceSessions(device.get(), visit);
    }
  }
};

}  // namespace

std::unique_ptr<audioSource> coreAudio() { return std::make_unique<winAudio>(); }

void useAudioDevices(audioDevices source) { devicesFrom = source ? source : systemDevices; }

namespace {

// A process named by its id and start time, so that an id Windows has given to another process
// since is never taken for it. Empty when the process cannot be opened.
// https://learn.microsoft.com/windows/win32/api/processthreadsapi/nf-processthreadsapi-getprocesstimes
std::string ownerOf(HANDLE process, DWORD pid) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!process || !GetProcessTimes(process, &created, &exited, &kernel, &user)) return {};
  std::uint64_t start = (std::uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return std::to_string(pid) + "." + std::to_string(start);
}

bool ownerRunning(std::string_view owner) {
  DWORD pid = 0;
  auto [end, ec] = std::from_chars(owner.data(), owner.data() + owner.size(), pid);
  if (ec != std::errc() || end == owner.data() + owner.size() || *end != '.' || pid == 0) return false;
  unique_handle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
  return p && WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT && ownerOf(p.get(), pid) == owner;
}

}  // namespace

std::string duckOwner(std::uint32_t pid) {
  unique_handle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  return ownerOf(p.get(), pid);
}

namespace {

// The journal is a file replaced whole: a new copy is flushed to disk, then moved over the old
// one, so a crash or a power cut leaves either the old or the new.
class fileStore : public duckStore {
 public:
  explicit fileStore(std::string path) : path_(std::move(path)), mutex_(journalMutex(path_)) {}
  duckLoad load() override {
    if (auto text = readFile(path_)) return {false, std::move(*text)};
    // Only a file that is not there is no journal; any other failure (held by a scanner, a share
    // gone for a moment) is a journal that cannot be read now.
    if (GetFileAttributesW(wide(path_).c_str()) == INVALID_FILE_ATTRIBUTES) {
      DWORD e = GetLastError();
      if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {};
    }
    return {true};
  }
  bool save(std::string_view text) override {
    std::string folder(parentOf(path_));
    std::string next = path_ + ".new";
    return createFolder(folder) && writeFile(next, text, Flush::yes) &&
           moveFile(next, path_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  void clear() override { deleteFile(path_); }
  std::int64_t now() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  // A copy that has hung while holding it does not stop the others for good: a bounded wait, and
  // an abandoned mutex is ours (the file is replaced whole, so it is never half written).
  bool acquire() override {
    if (!mutex_) return false;
    DWORD r = WaitForSingleObject(mutex_.get(), kJournalWaitMs);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }
  void release() override { ReleaseMutex(mutex_.get()); }
  std::string owner() override {
    static const std::string self = ownerOf(GetCurrentProcess(), GetCurrentProcessId());
    return self;
  }
  bool running(std::string_view owner) override { return ownerRunning(owner); }

 private:
  static constexpr DWORD kJournalWaitMs = 5000;
  // One name per journal file, in the session's own namespace: another user's copy in the same
  // session has a journal of its own.
  static unique_handle journalMutex(const std::string& path) {
    std::string name = "Local\\Brenthollow-ducked-levels-" + duckJournalKey(path);
    return unique_handle(CreateMutexW(nullptr, FALSE, wide(name).c_str()));
  }
  std::string path_;
  unique_handle mutex_;
};

bool onRemoteDisk(const std::string& folder) {
  if (folder.starts_with("\\\\")) return !folder.starts_with("\\\\?\\") || folder.starts_with("\\\\?\\UNC\\");
  if (folder.size() < 2 || folder[1] != ':') return false;
  std::wstring root = wide(folder.substr(0, 2) + "\\");
  return GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

}  // namespace

std::unique_ptr<duckStore> duckFileStore(std::string path) { return std::make_unique<fileStore>(std::move(path)); }

std::string duckJournalPath() {
  std::string temp = tempFolder();
  if (!temp.empty() && temp.back() == '\\') temp.pop_back();
  std::string folder = duckJournalFolder({baseDir(), temp.empty() ? std::string() : joinPath(temp, kProduct)}, onRemoteDisk);
  return joinPath(folder, "ducked-levels.txt");
}

duckJournal& processJournal() {
  static duckJournal& j = []() -> duckJournal& {
    auto& journal = *new duckJournal(*new fileStore(duckJournalPath()));
    journal.onUnwritable([] { trayNotice(tr("n-duck")); });
    return journal;
  }();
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

std::vector<std::string> duckReplayNow(int ms) {
  auto run = startReplay();
  {
    std::unique_lock g(run->lock);
    run->done.wait_for(g, std::chrono::milliseconds(ms), [&] { return run->finished; });
  }
  // Read without the journal's hold: a replay still at it keeps the hold, and the file is only
  // ever replaced whole, so a read sees the old or the new.
  return duckProgramsLeft(processJournal().read().entries);
}

}  // namespace bh
