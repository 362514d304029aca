// Ducking's Windows side under Wine: the Core Audio identifiers, the session path without an
// audio device, and procExe of real processes.
#include <gtest/gtest.h>

#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <cstring>

#include "../support.h"
#include "voice/duck.h"
#include "voice/ducking.h"
#include "voice/voice_win.h"

namespace bh::test {
namespace {

// The Core Audio identifiers the ducking uses, as published.
struct publishedId {
  const char* name;
  const wchar_t* text;
};
constexpr publishedId duckIds[] = {
    {"CLSID_MMDeviceEnumerator", L"{BCDE0395-E52F-467C-8E3D-C4579291692E}"},
    {"IID_IMMDeviceEnumerator", L"{A95664D2-9614-4F35-A746-DE8DB63617E6}"},
    {"IID_IAudioSessionManager2", L"{77AA99A0-1BD6-484F-8BC7-2C654C9A9B6F}"},
    {"IID_IAudioSessionControl2", L"{bfb7ff88-7239-4fc9-8fa2-07c950be9c6d}"},
    {"IID_ISimpleAudioVolume", L"{87CE5498-68D6-44E5-9215-6DA47EF883D8}"},
};

TEST(DuckIds, TextsMatchTheToolchainsIdentifiers) {
  const GUID expected[] = {__uuidof(MMDeviceEnumerator), __uuidof(IMMDeviceEnumerator), __uuidof(IAudioSessionManager2),
                           __uuidof(IAudioSessionControl2), __uuidof(ISimpleAudioVolume)};
  static_assert(std::size(expected) == std::size(duckIds));
  for (std::size_t i = 0; i < std::size(duckIds); ++i) {
    GUID g{};
    ASSERT_EQ(IIDFromString(duckIds[i].text, &g), S_OK) << duckIds[i].name;
    EXPECT_EQ(std::memcmp(&g, &expected[i], 16), 0) << duckIds[i].name;
  }
}

// Whether this prefix has a default playback device at all.
bool haveDevice() {
  com_init com(COINIT_MULTITHREADED);
  com_ptr<IMMDeviceEnumerator> devices;
  if (CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                       devices.putVoid()) != S_OK)
    return false;
  com_ptr<IMMDevice> device;
  return devices->GetDefaultAudioEndpoint(eRender, eConsole, device.put()) == S_OK && device;
}

TEST(DuckCoreAudio, WithoutADeviceTheWholePathChangesNothing) {
  if (haveDevice()) GTEST_SKIP() << "this prefix has a playback device";
  {
    com_init com(COINIT_MULTITHREADED);
    int visited = 0;
    coreAudio()->sessions([&](audioSession&) { ++visited; });
    EXPECT_EQ(visited, 0);
  }
  // The process's real worker: on its own thread, through every state, then the exit wait.
  duckSet(true, 50);
  Sleep(200);
  duckSet(false, 0);
  auto start = std::chrono::steady_clock::now();
  duckStop();  // returns once the worker has answered, well within its bound
  EXPECT_LT(std::chrono::steady_clock::now() - start, duckStopBound);
  duckSet(true, 30);  // still taking requests
  Sleep(150);
  EXPECT_FALSE(haveDevice());
}

TEST(ProcExe, LowerCasedFileNameOfARunningProcess) {
  ScratchDir dir("procexe");
  std::string exe = dir / "CS2.EXE";
  copyFileTo(toolPath("game_window.exe"), exe);
  std::wstring cmd = wide(quote(exe) + " bh-procexe hidden none");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(wide(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  unique_handle process(pi.hProcess), thread(pi.hThread);
  WaitForInputIdle(process.get(), 5000);
  EXPECT_EQ(procExe(pi.dwProcessId), "cs2.exe");
  TerminateProcess(process.get(), 0);
  WaitForSingleObject(process.get(), 5000);
  process.reset();
  thread.reset();
  // Once ended and no handle holds it, the process is gone (the system may take a moment).
  std::string after = "?";
  for (int i = 0; i < 100 && !after.empty(); ++i, Sleep(20)) after = procExe(pi.dwProcessId);
  EXPECT_EQ(after, "");
  EXPECT_EQ(procExe(0), "");
  std::string self = procExe(GetCurrentProcessId());
  EXPECT_EQ(self, "win_voice.exe");
}

}  // namespace
}  // namespace bh::test
