// Benchmark of the overlay's animation under Wine (not a test: it prints figures and asserts
// nothing). Run it in a prefix set to 144 DPI for 150 %:
//   overlay_bench.exe [seconds per slot] [slots]
// For each style with eight participants all speaking:
//   - CPU per second of the real overlay thread while it animates, against a floor: a bare
//     UpdateLayeredWindow of a pre-drawn DIB of the same size at the same 90 ms rate, on a window
//     of this thread. The two run in alternating slots, so that other work on a shared machine
//     weighs on both alike.
//   - Medians of one animated frame (bars put back and drawn, UpdateLayeredWindow), of the floor's
//     frame, of the drawing alone (the frame without its UpdateLayeredWindow), and of a full
//     repaint (measure, draw everything, UpdateLayeredWindow).
// Then the wake-ups per second of the overlay thread with nobody speaking, shown (card) and
// hidden (pill).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/win.h"
#include "overlay/canvas_win.h"
#include "overlay/frames_win.h"
#include "overlay/fullscreen_win.h"
#include "overlay/overlay.h"
#include "overlay/overlay_testing.h"
#include "overlay/window_win.h"

namespace {

double now() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

double cpuSeconds(HANDLE thread) {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(thread, &created, &ended, &kernel, &user);
  auto v = [](FILETIME t) { return double((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7; };
  return v(kernel) + v(user);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string state(const char* style, bool speaking) {
  std::string s = std::string(R"({"st":")") + style + R"(","ch":"Night raid","tot":23,"now":"Speaking now","on":"online","p":[)";
  const char* names[] = {"Ana Maria", "Bob", "Chiara Longname-Ferreira", "Dmitri", "Eve", "Farid", "Gus", "Hana"};
  for (int i = 0; i < 8; ++i)
    s += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + R"(","n":")" + names[i] + R"(","h":)" +
         std::to_string(i * 45) + R"(,"s":)" + (speaking ? "true" : "false") + R"(,"a":)" + (i == 3 ? "true" : "false") + "}";
  return s + "]}";
}

// Messages the overlay thread takes from its queue: its wake-ups.
std::atomic<long> overlayMessages = 0;
LRESULT CALLBACK countMessages(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) ++overlayMessages;
  return CallNextHookEx(nullptr, code, wp, lp);
}

// Waits until the overlay thread has handled everything sent to it so far.
void settle(HWND overlay) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(overlay, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r);
}

// Runs this thread's message loop for a while, with a 90 ms timer that calls tick.
template <typename F>
void pump(double seconds, F tick) {
  UINT_PTR timer = SetTimer(nullptr, 0, 90, nullptr);
  double end = now() + seconds;
  MSG m;
  while (now() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::max(1.0, (end - now()) * 1000)), QS_ALLINPUT);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_TIMER && m.wParam == timer) tick();
      else DispatchMessageW(&m);
    }
  }
  KillTimer(nullptr, timer);
}

LRESULT CALLBACK plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

HWND floorWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = plainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BrenthollowBenchFloor";
  RegisterClassExW(&wc);
  return CreateWindowExW(bh::kOvExStyle, wc.lpszClassName, L"floor", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

void update(HWND w, HDC dc, int32_t width, int32_t height, POINT at) {
  HDC screen = GetDC(nullptr);
  POINT src{0, 0};
  SIZE size{width, height};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(w, screen, &at, &size, dc, &src, 0, &blend, ULW_ALPHA);
  ReleaseDC(nullptr, screen);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetProcessDPIAware();  // so that the system DPI of the prefix reaches the overlay
  double slot = argc > 1 ? _wtof(argv[1]) : 2;
  int slots = argc > 2 ? _wtoi(argv[2]) : 3;
  if (!bh::gpStart()) {
    std::printf("GDI+ is not available\n");
    return 1;
  }
  bh::ovStart();
  HWND overlay = reinterpret_cast<HWND>(bh::ovStore().window());
  DWORD overlayThreadId = GetWindowThreadProcessId(overlay, nullptr);
  HANDLE overlayThread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, overlayThreadId);
  SetWindowsHookExW(WH_GETMESSAGE, countMessages, nullptr, overlayThreadId);
  HANDLE self = GetCurrentThread();
  HWND floor = floorWindow();
  ShowWindow(floor, SW_SHOWNOACTIVATE);
  float k = bh::ovK();
  std::printf("scale k = %.2f; %d slots of %.1f s per style and per floor, alternating\n\n", k, slots, slot);
  std::printf("%-5s %9s | %12s %12s %6s | %10s %10s %6s %9s | %11s\n", "style", "size", "anim ms/s", "floor ms/s", "ratio",
              "frame ms", "floor ms", "ratio", "draw ms", "repaint ms");

  for (const char* style : {"pill", "card", "mini", "spot"}) {
    // The figures of single frames, on this thread with frames of its own.
    bh::ovInputs in;
    auto st = bh::ovJsonState(state(style, true));
    for (auto& p : st->P) p.N = bh::ovTrim(p.N);
    in.state = std::make_shared<const bh::ovState>(*st);
    in.avatars = std::make_shared<const bh::ovAvatars>();
    bh::ovFrames frames;
    frames.repaint(in, k, 0);
    int32_t w = frames.width(), h = frames.height();
    POINT at{8, 300};
    std::vector<double> anim, bare, full, draw;
    for (int i = 0; i < 5; ++i) frames.repaint(in, k, 0);  // fonts and formats made
    for (int i = 1; i <= 200; ++i) {
      double t0 = now();
      if (frames.animate(i)) {
        // As the overlay hands over an animation frame: only the bars' area as changed, and no
        // destination DC.
        POINT src{0, 0};
        SIZE size{w, h};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        bh::ovPixelRect a = frames.changed();
        RECT dirty{a.x0, a.y0, a.x1, a.y1};
        UPDATELAYEREDWINDOWINFO info{sizeof info, nullptr, &at, &size, frames.dc(), &src, 0, &blend, ULW_ALPHA, &dirty};
        UpdateLayeredWindowIndirect(floor, &info);
      }
      double t1 = now();
      update(floor, frames.dc(), w, h, at);
      double t2 = now();
      anim.push_back(t1 - t0);
      bare.push_back(t2 - t1);
    }
    for (int i = 201; i <= 400; ++i) {
      double t0 = now();
      frames.animate(i);
      draw.push_back(now() - t0);
    }
    for (int i = 0; i < 40; ++i) {
      double t0 = now();
      frames.repaint(in, k, i);
      update(floor, frames.dc(), w, h, at);
      full.push_back(now() - t0);
    }

    // CPU per second: the real overlay thread animating, and the floor on this thread, in turns.
    double animCpu = 0, animWall = 0, floorCpu = 0, floorWall = 0;
    for (int s = 0; s < slots; ++s) {
      bh::overlaySet2(state(style, true));
      settle(overlay);
      double c0 = cpuSeconds(overlayThread), t0 = now();
      pump(slot, [] {});
      animCpu += cpuSeconds(overlayThread) - c0;
      animWall += now() - t0;

      bh::overlaySet2(state(style, false));
      settle(overlay);
      c0 = cpuSeconds(self);
      t0 = now();
      pump(slot, [&] { update(floor, frames.dc(), w, h, at); });
      floorCpu += cpuSeconds(self) - c0;
      floorWall += now() - t0;
    }
    double a = animCpu / animWall * 1e3, f = floorCpu / floorWall * 1e3;
    double fa = median(anim) * 1e3, fb = median(bare) * 1e3;
    std::printf("%-5s %4dx%-4d | %12.1f %12.1f %6.2f | %10.3f %10.3f %6.2f %9.3f | %11.2f\n", style, w, h, a, f,
                f > 0 ? a / f : 0.0, fa, fb, fb > 0 ? fa / fb : 0.0, median(draw) * 1e3, median(full) * 1e3);
  }

  std::vector<double> check;
  for (int i = 0; i < 100; ++i) {
    double t0 = now();
    bh::ovBlockedNow();
    check.push_back(now() - t0);
  }
  std::printf("\none full-screen check: %.3f ms (median)\n", median(check) * 1e3);
  std::printf("\nnobody speaking:\n");
  for (const char* style : {"card", "pill"}) {
    bh::overlaySet2(state(style, false));
    settle(overlay);
    double c0 = cpuSeconds(overlayThread), t0 = now();
    long m0 = overlayMessages;
    pump(slot * slots, [] {});
    double wall = now() - t0;
    std::printf("  %s (%s): %.2f wake-ups per second, %.2f ms CPU per second\n", style,
                IsWindowVisible(overlay) ? "shown" : "hidden", double(overlayMessages - m0) / wall,
                (cpuSeconds(overlayThread) - c0) / wall * 1e3);
  }
  return 0;
}
