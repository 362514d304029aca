// Timing of the key monitor's Windows side: runs the real monitor (GetAsyncKeyState, the
// high-resolution sleep) for a few seconds with six bound keys, then while capturing, and prints
// its thread's CPU time per second and the mean interval between polls.
//   keys_timing.exe [seconds]
#include <cstdio>
#include <cwchar>
#include <thread>

#include "base/win.h"
#include "voice/voice_win.h"

namespace {

// The real keys, counting polls.
class timedKeys : public bh::winKeys {
 public:
  std::atomic<bool> stop{false};
  long sleeps = 0;
  void sleep(int ms) override {
    ++sleeps;
    winKeys::sleep(ms);
  }
};

double cpuSeconds(HANDLE thread) {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(thread, &created, &ended, &kernel, &user);
  auto v = [](FILETIME f) { return double((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) * 1e-7; };
  return v(kernel) + v(user);
}

void measure(const char* label, bool capture, int seconds) {
  bh::keyShared shared;
  shared.bind({65, 66, 67, 68, 69, 70});
  shared.setCapture(capture);
  timedKeys keys;
  double cpu = 0;
  std::thread monitor([&] {
    HANDLE self = GetCurrentThread();
    double begin = cpuSeconds(self);
    bh::hkLoop(shared, keys, [](std::string) {}, [&] { return !keys.stop; });
    cpu = cpuSeconds(self) - begin;
  });
  ULONGLONG start = GetTickCount64();
  Sleep(DWORD(seconds) * 1000);
  keys.stop = true;
  monitor.join();
  double wall = double(GetTickCount64() - start) / 1000.0;
  std::printf("%s: %.0f us CPU per second, %ld polls, mean interval %.2f ms\n", label, cpu / wall * 1e6, keys.sleeps,
              wall * 1000.0 / double(keys.sleeps));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int seconds = argc > 1 ? _wtoi(argv[1]) : 3;
  measure("six bound keys", false, seconds);
  measure("capturing", true, seconds);
  return 0;
}
