#pragma once
// A stand-in for the system's Core Audio device enumerator, written against the toolchain's typed
// interfaces: the default playback device, its session manager, a session enumerator, and
// sessions that are both IAudioSessionControl2 and ISimpleAudioVolume (one object, as
// QueryInterface on a session control gives its volume).
//
// Like the audio service, it keeps each session's level by the session's identifier, outside the
// process: in sessions.txt of the folder named by the environment variable BH_FAKE_AUDIO, one
// session a line, "<identifier> <process id> <level> [gone]". The test writes it to script the
// sessions; SetMasterVolume writes the new level back. A "gone" session's device was unplugged:
// its volume calls fail with AUDCLNT_E_DEVICE_INVALIDATED, as documented. A line "nodevice"
// means there is no playback device (GetDefaultAudioEndpoint: E_NOTFOUND).
//
// Sessions play on a device, "speakers" unless a flag "dev=<name>" says otherwise; a line
// "default <name>" makes that device the default one, and a line "unplugged <name>" takes a device
// out of EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE) and of the default. A session flagged
// "expired" has ended (GetState: AudioSessionStateExpired). Whether a set through an ended session
// reaches the level the service keeps for the program's next start is not documented: with the
// flag "reaches" it does (every session of that identifier takes it), without it the set answers
// S_OK and changes nothing. A session is one identifier and process id.
//
// Every object counts its references. objects.txt holds "made <n> freed <n> overreleased <n>"
// after each change, so a test sees that every interface handed out was released exactly once.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>

#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace fakeaudio {

struct session {
  std::string id;
  DWORD pid = 0;
  float level = 1.0f;
  bool gone = false;
  bool expired = false;
  bool reaches = false;
  std::string device = "speakers";
};

struct state {
  bool device = true;
  std::string defaultDevice = "speakers";
  std::vector<std::string> unplugged;
  std::vector<session> sessions;
  bool active(const std::string& name) const {
    for (auto& u : unplugged)
      if (u == name) return false;
    return true;
  }
};

inline std::mutex& fileLock() {
  static std::mutex m;
  return m;
}

inline std::string folder() {
  char buf[MAX_PATH * 2] = {};
  DWORD n = GetEnvironmentVariableA("BH_FAKE_AUDIO", buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : std::string(".");
}

// Written whole and moved into place, so a reader in the other process never sees half of it.
// Readers share deletion, so the move never waits on them; a reader of another kind (a test's
// plain read) only delays it.
inline void writeWhole(const std::string& path, const std::string& text) {
  std::string next = path + "." + std::to_string(GetCurrentProcessId()) + "." +
                     std::to_string(GetCurrentThreadId()) + ".new";
  {
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out << text;
  }
  for (int i = 0; i < 500 && !MoveFileExA(next.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING); ++i) Sleep(2);
}

inline std::string readWhole(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(f);
  return out;
}

inline std::string levelText(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));  // nine digits give the float back exactly
  return buf;
}

inline state parse(const std::string& text) {
  state s;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "nodevice") {
      s.device = false;
      continue;
    }
    std::istringstream f(line);
    if (line.starts_with("default ")) {
      s.defaultDevice = line.substr(8);
      continue;
    }
    if (line.starts_with("unplugged ")) {
      s.unplugged.push_back(line.substr(10));
      continue;
    }
    session x;
    std::string level, flag;
    if (!(f >> x.id >> x.pid >> level)) continue;
    x.level = std::strtof(level.c_str(), nullptr);
    while (f >> flag) {
      if (flag == "gone") x.gone = true;
      if (flag == "expired") x.expired = true;
      if (flag == "reaches") x.reaches = true;
      if (flag.starts_with("dev=")) x.device = flag.substr(4);
    }
    s.sessions.push_back(x);
  }
  return s;
}

inline std::string text(const state& s) {
  std::string out = s.device ? "" : "nodevice\n";
  out += "default " + s.defaultDevice + "\n";
  for (const auto& u : s.unplugged) out += "unplugged " + u + "\n";
  for (const session& x : s.sessions)
    out += x.id + " " + std::to_string(x.pid) + " " + levelText(x.level) + (x.gone ? " gone" : "") +
           (x.expired ? " expired" : "") + (x.reaches ? " reaches" : "") + " dev=" + x.device + "\n";
  return out;
}

inline state load() { return parse(readWhole(folder() + "\\sessions.txt")); }
inline void save(const state& s) { writeWhole(folder() + "\\sessions.txt", text(s)); }
// What a test scripts: these sessions and nothing else.
inline void script(const std::vector<session>& sessions) {
  state s;
  s.sessions = sessions;
  save(s);
}
// A session's level as the service keeps it, or -1 when there is no such session.
// The live one when there is one: a program that started again.
inline float levelOf(const std::string& id) {
  float level = -1;
  for (auto& s : load().sessions)
    if (s.id == id) {
      level = s.level;
      if (!s.expired) break;
    }
  return level;
}

struct counts {
  std::atomic<long> made{0}, freed{0}, over{0};
};
inline counts& objects() {
  static counts c;
  return c;
}
// One report at a time: two threads that count at once would otherwise race to move their files
// into place, and the one with the older counts could land last and stay.
inline void report() {
  static std::mutex one;
  std::lock_guard g(one);
  auto& c = objects();
  writeWhole(folder() + "\\objects.txt", "made " + std::to_string(c.made) + " freed " + std::to_string(c.freed) +
                                             " overreleased " + std::to_string(c.over) + "\n");
}

inline wchar_t* coString(const std::string& s) {
  auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (!p) return nullptr;
  for (std::size_t i = 0; i <= s.size(); ++i) p[i] = static_cast<unsigned char>(s.c_str()[i]);
  return p;
}

// Reference counting shared by every fake object: made with one reference, freed at zero, and a
// Release past zero is noted instead of freeing twice.
template <typename Self>
class counted {
 public:
  counted() {
    ++objects().made;
    report();
  }
  virtual ~counted() = default;
  ULONG addRef() { return ++refs_; }
  ULONG release() {
    long left = --refs_;
    if (left < 0) {
      ++objects().over;
      report();
      return 0;
    }
    if (left == 0) {
      ++objects().freed;
      report();
      delete static_cast<Self*>(this);
    }
    return static_cast<ULONG>(left);
  }

 private:
  std::atomic<long> refs_{1};
};

#define FAKE_IUNKNOWN_COUNTING                                      \
  ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }    \
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

class sessionObject : public IAudioSessionControl2, public ISimpleAudioVolume, public counted<sessionObject> {
 public:
  explicit sessionObject(session s) : s_(std::move(s)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IAudioSessionControl) || iid == __uuidof(IAudioSessionControl2))
      *out = static_cast<IAudioSessionControl2*>(this);
    else if (iid == __uuidof(ISimpleAudioVolume))
      *out = static_cast<ISimpleAudioVolume*>(this);
    else
      return E_NOINTERFACE;
    addRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  HRESULT STDMETHODCALLTYPE GetState(AudioSessionState* out) override {
    if (!out) return E_POINTER;
    std::lock_guard g(fileLock());
    state st = load();
    session* x = find(st);
    *out = !x || x->expired ? AudioSessionStateExpired : AudioSessionStateActive;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayName(LPWSTR* out) override { return stringOut(out, ""); }
  HRESULT STDMETHODCALLTYPE SetDisplayName(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIconPath(LPWSTR* out) override { return stringOut(out, ""); }
  HRESULT STDMETHODCALLTYPE SetIconPath(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGroupingParam(GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetGroupingParam(LPCGUID, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterAudioSessionNotification(IAudioSessionEvents*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterAudioSessionNotification(IAudioSessionEvents*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSessionIdentifier(LPWSTR* out) override { return stringOut(out, s_.id); }
  HRESULT STDMETHODCALLTYPE GetSessionInstanceIdentifier(LPWSTR* out) override {
    return stringOut(out, s_.id + "|" + std::to_string(s_.pid));
  }
  HRESULT STDMETHODCALLTYPE GetProcessId(DWORD* out) override {
    if (!out) return E_POINTER;
    *out = s_.pid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsSystemSoundsSession() override { return s_.pid == 0 ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDuckingPreference(WINBOOL) override { return S_OK; }

  // The level lives with the service, under the identifier: read and written there each time.
  HRESULT STDMETHODCALLTYPE SetMasterVolume(float level, LPCGUID) override {
    if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
    std::lock_guard g(fileLock());
    state st = load();
    session* x = find(st);
    if (!x || x->gone || !st.active(x->device)) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (!x->expired) {
      x->level = level;
    } else if (x->reaches) {
      for (auto& other : st.sessions)
        if (other.id == s_.id) other.level = level;
    }
    save(st);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMasterVolume(float* out) override {
    if (!out) return E_POINTER;
    std::lock_guard g(fileLock());
    state st = load();
    session* x = find(st);
    if (!x || x->gone || !st.active(x->device)) return AUDCLNT_E_DEVICE_INVALIDATED;
    *out = x->level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMute(WINBOOL, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMute(WINBOOL*) override { return E_NOTIMPL; }

 private:
  static HRESULT stringOut(LPWSTR* out, const std::string& s) {
    if (!out) return E_POINTER;
    *out = coString(s);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  session* find(state& st) {
    for (auto& x : st.sessions)
      if (x.id == s_.id && x.pid == s_.pid) return &x;
    return nullptr;
  }
  session s_;
};

class sessionList : public IAudioSessionEnumerator, public counted<sessionList> {
 public:
  explicit sessionList(std::vector<session> s) : s_(std::move(s)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IAudioSessionEnumerator)) return E_NOINTERFACE;
    *out = static_cast<IAudioSessionEnumerator*>(this);
    addRef();
    return S_OK;
  }
  FAKE_IUNKNOWN_COUNTING
  HRESULT STDMETHODCALLTYPE GetCount(int* out) override {
    if (!out) return E_POINTER;
    *out = static_cast<int>(s_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSession(int i, IAudioSessionControl** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (i < 0 || i >= static_cast<int>(s_.size())) return E_INVALIDARG;
    *out = static_cast<IAudioSessionControl2*>(new sessionObject(s_[i]));
    return S_OK;
  }

 private:
  std::vector<session> s_;
};

class manager : public IAudioSessionManager2, public counted<manager> {
 public:
  explicit manager(std::string device) : device_(std::move(device)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IAudioSessionManager) && iid != __uuidof(IAudioSessionManager2))
      return E_NOINTERFACE;
    *out = static_cast<IAudioSessionManager2*>(this);
    addRef();
    return S_OK;
  }
  FAKE_IUNKNOWN_COUNTING
  HRESULT STDMETHODCALLTYPE GetAudioSessionControl(LPCGUID, DWORD, IAudioSessionControl**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume**) override { return E_NOTIMPL; }
  // A snapshot of the sessions there are now, as the documented enumerator is.
  HRESULT STDMETHODCALLTYPE GetSessionEnumerator(IAudioSessionEnumerator** out) override {
    if (!out) return E_POINTER;
    std::lock_guard g(fileLock());
    std::vector<session> mine;
    for (auto& x : load().sessions)
      if (x.device == device_) mine.push_back(x);
    *out = new sessionList(mine);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterSessionNotification(IAudioSessionNotification*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterSessionNotification(IAudioSessionNotification*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterDuckNotification(LPCWSTR, IAudioVolumeDuckNotification*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterDuckNotification(IAudioVolumeDuckNotification*) override { return E_NOTIMPL; }

 private:
  std::string device_;
};

class device : public IMMDevice, public counted<device> {
 public:
  explicit device(std::string name) : name_(std::move(name)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IMMDevice)) return E_NOINTERFACE;
    *out = static_cast<IMMDevice*>(this);
    addRef();
    return S_OK;
  }
  FAKE_IUNKNOWN_COUNTING
  HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != __uuidof(IAudioSessionManager2) && iid != __uuidof(IAudioSessionManager)) return E_NOINTERFACE;
    *out = static_cast<IAudioSessionManager2*>(new manager(name_));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetState(DWORD* out) override {
    if (!out) return E_POINTER;
    *out = DEVICE_STATE_ACTIVE;
    return S_OK;
  }

 private:
  std::string name_;
};

// The active playback devices, in the order their sessions first appear (the default first).
class deviceList : public IMMDeviceCollection, public counted<deviceList> {
 public:
  explicit deviceList(std::vector<std::string> names) : names_(std::move(names)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IMMDeviceCollection)) return E_NOINTERFACE;
    *out = static_cast<IMMDeviceCollection*>(this);
    addRef();
    return S_OK;
  }
  FAKE_IUNKNOWN_COUNTING
  HRESULT STDMETHODCALLTYPE GetCount(UINT* out) override {
    if (!out) return E_POINTER;
    *out = static_cast<UINT>(names_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(UINT i, IMMDevice** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (i >= names_.size()) return E_INVALIDARG;
    *out = new device(names_[i]);
    return S_OK;
  }

 private:
  std::vector<std::string> names_;
};

class enumerator : public IMMDeviceEnumerator, public counted<enumerator> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IMMDeviceEnumerator)) return E_NOINTERFACE;
    *out = static_cast<IMMDeviceEnumerator*>(this);
    addRef();
    return S_OK;
  }
  FAKE_IUNKNOWN_COUNTING
  HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD mask, IMMDeviceCollection** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (flow != eRender || mask != DEVICE_STATE_ACTIVE) return E_INVALIDARG;  // all this stand-in models
    std::lock_guard g(fileLock());
    state st = load();
    std::vector<std::string> names;
    auto add = [&](const std::string& n) {
      if (!st.device || !st.active(n)) return;
      for (auto& have : names)
        if (have == n) return;
      names.push_back(n);
    };
    add(st.defaultDevice);
    for (auto& x : st.sessions) add(x.device);
    *out = new deviceList(names);  // an empty collection when there is no device, as documented
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::lock_guard g(fileLock());
    state st = load();
    if (flow != eRender || !st.device || !st.active(st.defaultDevice)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);  // E_NOTFOUND
    *out = new device(st.defaultDevice);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient*) override {
    return E_NOTIMPL;
  }
};

inline HRESULT makeEnumerator(IMMDeviceEnumerator** out) {
  if (!out) return E_POINTER;
  *out = new enumerator();
  return S_OK;
}

}  // namespace fakeaudio
