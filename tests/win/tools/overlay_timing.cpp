// Timing of the overlay's paint under Wine: one paint of each style with eight participants all
// speaking, at the system DPI (run it in a prefix set to 144 DPI for 150 %), and the CPU the
// overlay thread spends per second while it animates.
//   overlay_timing.exe [paints per style] [seconds of animation per style] [screenshot folder]
// Prints, per style: wall and CPU time per paint; the time spent inside the GDI+ primitives of the
// layout (measuring and drawing) and so the share outside them (copying the records, layout,
// the DIB, UpdateLayeredWindow); C++ allocations per paint (GDI+'s own are not counted); CPU per
// second of the overlay thread while animating.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>

#include "base/win.h"
#include "overlay/canvas_win.h"
#include "overlay/overlay.h"
#include "overlay/render.h"
#include "overlay/window_win.h"

namespace {
std::atomic<long> allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace Gdiplus;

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

// Forwards to the GDI+ canvas and adds up the time spent in it.
class timedCanvas final : public bh::ovCanvas {
 public:
  explicit timedCanvas(bh::gpCanvas& c) : c_(c) {}
  double drawing = 0, measuring = 0;

  // Time per kind of primitive, in the order of kKinds.
  static constexpr const char* kKinds[] = {"fillRound", "strokeRound", "fillCircle", "ring", "fillRect", "arc", "line", "text", "image"};
  double byKind[9] = {};
#define TIMED(kind, call)        \
  double t0 = now();             \
  call;                          \
  double spent = now() - t0;     \
  drawing += spent;              \
  byKind[kind] += spent;
  void fillRound(bh::ovColor c, float x, float y, float w, float h, float r) override { TIMED(0, c_.fillRound(c, x, y, w, h, r)) }
  void strokeRound(bh::ovColor c, float x, float y, float w, float h, float r, float wd) override {
    TIMED(1, c_.strokeRound(c, x, y, w, h, r, wd))
  }
  void fillCircle(bh::ovColor c, float x, float y, float r) override { TIMED(2, c_.fillCircle(c, x, y, r)) }
  void ring(bh::ovColor c, float x, float y, float r, float wd) override { TIMED(3, c_.ring(c, x, y, r, wd)) }
  void fillRect(bh::ovColor c, float x, float y, float w, float h) override { TIMED(4, c_.fillRect(c, x, y, w, h)) }
  void arc(bh::ovColor c, float wd, float x, float y, float w, float h, float s, float e) override {
    TIMED(5, c_.arc(c, wd, x, y, w, h, s, e))
  }
  void line(bh::ovColor c, float wd, float x1, float y1, float x2, float y2) override { TIMED(6, c_.line(c, wd, x1, y1, x2, y2)) }
  void text(std::string_view s, bool b, bh::ovColor c, int a, float x, float y, float w, float h, float z) override {
    TIMED(7, c_.text(s, b, c, a, x, y, w, h, z))
  }
  void image(const void* p, float x, float y, float w, float h) override { TIMED(8, c_.image(p, x, y, w, h)) }
#undef TIMED
  float measure(std::string_view s, bool b, float z) override {
    double t0 = now();
    float w = c_.measure(s, b, z);
    measuring += now() - t0;
    return w;
  }

 private:
  bh::gpCanvas& c_;
};

constexpr int kSteps = 11;
const char* const kStepNames[kSteps] = {"copy records", "measuring pass", "screen DC + DIB", "GDI+ bitmap + graphics on DIB",
                                        "drawing pass", "  of it in GDI+ primitives", "  GDI+ text measuring (both passes)",
                                        "flush + release", "UpdateLayeredWindow", "release DIB + DCs", "zero the pixels"};

struct Result {
  int paints = 0;
  double wall = 0, cpu = 0, steps[kSteps] = {}, byKind[9] = {};
  long allocs = 0;
  int w = 0, h = 0;
};

constexpr UINT kMeasure = WM_APP + 50;
WNDPROC original = nullptr;

// Runs on the overlay thread (the window's own), so nothing else paints meanwhile.
void measurePaints(HWND window, Result& r) {
  for (int i = 0; i < 5; ++i) bh::ovPaint(window);  // fonts, formats and the measuring canvas
  HANDLE self = GetCurrentThread();
  long a0 = allocations;
  double c0 = cpuSeconds(self), t0 = now();
  for (int i = 0; i < r.paints; ++i) bh::ovPaint(window);
  r.wall = (now() - t0) / r.paints;
  r.cpu = (cpuSeconds(self) - c0) / r.paints;
  r.allocs = (allocations - a0) / r.paints;

  // The same paint step by step, with the two passes through a timing canvas: where the time goes.
  // Medians, so that other work on a shared machine does not skew them.
  bh::ovInputs in = bh::ovStore().copy();
  float k = bh::ovK();
  bh::gpBitmap small;
  GP(GdipCreateBitmapFromScan0, 4, 4, 0, PixelFormat32bppPARGB, nullptr, small.put());
  bh::gpGraphics sg;
  GP(GdipGetImageGraphicsContext, small.get(), sg.put());
  bh::gpSetup(sg.get());
  bh::gpCanvas smallCanvas(sg.get());
  std::vector<double> steps[kSteps];
  for (int i = 0; i < r.paints; ++i) {
    double t = now(), t1;
    auto lap = [&](int step) {
      t1 = now();
      steps[step].push_back(t1 - t);
      t = t1;
    };
    bh::ovInputs copy = bh::ovStore().copy();
    lap(0);
    timedCanvas measuring(smallCanvas);
    bh::ovDraw extent{&measuring, k, true};
    bh::ovRender(extent, copy.noteShowing, *copy.avatars, *copy.state, copy.noteTitle, copy.noteText);
    lap(1);
    r.w = int(std::ceil(extent.width));
    r.h = int(std::ceil(extent.height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = r.w;
    info.bmiHeader.biHeight = -r.h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, dib);
    lap(2);
    bh::gpBitmap bitmap;
    GP(GdipCreateBitmapFromScan0, r.w, r.h, 4 * r.w, PixelFormat32bppPARGB, static_cast<BYTE*>(bits), bitmap.put());
    bh::gpGraphics g;
    GP(GdipGetImageGraphicsContext, bitmap.get(), g.put());
    bh::gpSetup(g.get());
    lap(3);
    std::memset(bits, 0, std::size_t(r.w) * std::size_t(r.h) * 4);
    lap(10);
    bh::gpCanvas canvas(g.get());
    timedCanvas drawing(canvas);
    bh::ovDraw d{&drawing, k, false};
    bh::ovRender(d, in.noteShowing, *in.avatars, *in.state, in.noteTitle, in.noteText);
    lap(4);
    steps[5].push_back(drawing.drawing);
    for (int j = 0; j < 9; ++j) r.byKind[j] += drawing.byKind[j] / r.paints;
    steps[6].push_back(measuring.measuring + drawing.measuring);
    GP(GdipFlush, g.get(), FlushIntentionSync);
    // Released here, as the overlay's paint does, so that their cost falls in this step.
    g.reset();
    bitmap.reset();
    lap(7);
    POINT dst{8, 300}, src{0, 0};
    SIZE size{r.w, r.h};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, screen, &dst, &size, memory, &src, 0, &blend, ULW_ALPHA);
    lap(8);
    SelectObject(memory, previous);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    lap(9);
  }
  for (int i = 0; i < kSteps; ++i) {
    std::sort(steps[i].begin(), steps[i].end());
    r.steps[i] = steps[i].empty() ? 0 : steps[i][steps[i].size() / 2];
  }
}

LRESULT CALLBACK timingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kMeasure) {
    measurePaints(w, *reinterpret_cast<Result*>(lp));
    return 0;
  }
  return CallWindowProcW(original, w, m, wp, lp);
}

std::string state(const char* style) {
  std::string s = std::string(R"({"st":")") + style +
                  R"(","ch":"Night raid","tot":23,"now":"Speaking now","on":"online","p":[)";
  const char* names[] = {"Ana Maria", "Bob", "Chiara Longname-Ferreira", "Dmitri", "Eve", "Farid", "Gus", "Hana"};
  for (int i = 0; i < 8; ++i)
    s += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + R"(","n":")" + names[i] + R"(","h":)" +
         std::to_string(i * 45) + R"(,"s":true,"a":)" + (i == 3 ? "true" : "false") + "}";
  return s + "]}";
}

void screenshot(const std::wstring& folder, const char* style) {
  if (folder.empty()) return;
  std::wstring cmd = L"/bin/sh -c \"import -window root '" + folder + L"/overlay-150-" + bh::wide(style) + L".png'\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  Sleep(1500);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetProcessDPIAware();  // so that the system DPI of the prefix reaches the overlay
  int paints = argc > 1 ? _wtoi(argv[1]) : 100;
  int seconds = argc > 2 ? _wtoi(argv[2]) : 5;
  std::wstring folder = argc > 3 ? argv[3] : L"";
  if (!bh::gpStart()) {
    std::printf("GDI+ is not available\n");
    return 1;
  }
  bh::ovStart();
  HWND window = reinterpret_cast<HWND>(bh::ovStore().window());
  DWORD threadId = GetWindowThreadProcessId(window, nullptr);
  HANDLE overlayThread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(timingProc)));
  std::printf("scale k = %.2f, %d paints per style\n", bh::ovK(), paints);
  for (const char* style : {"pill", "card", "mini", "spot"}) {
    bh::overlaySet2(state(style));
    Sleep(300);
    Result r;
    r.paints = paints;
    SendMessageW(window, kMeasure, 0, LPARAM(&r));
    double c0 = cpuSeconds(overlayThread), t0 = now();
    Sleep(DWORD(seconds) * 1000);
    double animCpu = (cpuSeconds(overlayThread) - c0) / (now() - t0);
    screenshot(folder, style);
    double sum = 0;
    for (int i : {0, 1, 2, 3, 4, 7, 8, 9, 10}) sum += r.steps[i];
    double gdi = r.steps[5] + r.steps[6];
    std::printf("\n%s, %dx%d px: ovPaint mean %.0f us wall, %.0f us CPU; %ld C++ allocations per paint; "
                "animating: %.0f us CPU per second\n",
                style, r.w, r.h, r.wall * 1e6, r.cpu * 1e6, r.allocs, animCpu * 1e6);
    std::printf("  step medians (us):");
    for (int i = 0; i < kSteps; ++i) std::printf("\n    %-36s %8.0f", kStepNames[i], r.steps[i] * 1e6);
    std::printf("\n  mean time per kind of primitive (us):");
    for (int j = 0; j < 9; ++j) std::printf(" %s %.0f;", timedCanvas::kKinds[j], r.byKind[j] * 1e6);
    std::printf("\n  sum of steps %.0f us, inside GDI+ primitives %.0f us, outside them %.0f%%\n", sum * 1e6, gdi * 1e6,
                100 * (sum - gdi) / sum);
  }
  bh::overlaySet2(R"({"st":"card","ch":"Night raid","tot":3,"on":"online","p":[{"n":"a"},{"n":"b"},{"n":"c"}]})");
  Sleep(1500);
  double c0 = cpuSeconds(overlayThread), t0 = now();
  Sleep(DWORD(seconds) * 1000);
  std::printf("nobody speaking (card shown): %.0f us CPU per second\n", (cpuSeconds(overlayThread) - c0) / (now() - t0) * 1e6);
  return 0;
}
