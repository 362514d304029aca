// The overlay under Wine: the GDI+ canvas and pictures, and the real layered window painted by its
// own thread, captured from the composited screen (Xvfb + xcompmgr) with ImageMagick's import.
// The screenshots stay in tests\screens for a look.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <algorithm>
#include <string>
#include <vector>

#include "../support.h"
#include "base/base64.h"
#include "host/host_win.h"
#include "overlay/canvas_win.h"
#include "overlay/frames_win.h"
#include "overlay/fullscreen_win.h"
#include "overlay/overlay.h"
#include "overlay/picture.h"
#include "overlay/render.h"
#include "overlay/overlay_testing.h"
#include "overlay/window_win.h"

#include <psapi.h>  // after the Windows headers it builds on

namespace bh::test {
namespace {
using namespace Gdiplus;

struct Rgb {
  int r = 0, g = 0, b = 0;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }
bool similar(const Rgb& a, const Rgb& b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
// A premultiplied ARGB colour of alpha a composited over a background.
Rgb over(ovColor c, int a, const Rgb& bg) {
  auto ch = [&](int shift, int under) { return int(((c >> shift) & 0xFF) * 236 / 255.0 * a / 236 + under * (255 - a) / 255.0); };
  return {ch(16, bg.r), ch(8, bg.g), ch(0, bg.b)};
}

Rgb pixelOf(GpImage* img, int x, int y, int* alpha = nullptr) {
  ARGB c = 0;
  GP(GdipBitmapGetPixel, static_cast<GpBitmap*>(img), x, y, &c);
  if (alpha) *alpha = int(c >> 24);
  return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}

// The bytes of a bitmap saved as a file by one of GDI+'s encoders.
std::string fileBytes(const gpBitmap& bmp, const CLSID& encoder) {
  IStream* raw = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &raw);
  auto stream = com_ptr<IStream>::attach(raw);
  GP(GdipSaveImageToStream, bmp.get(), stream.get(), &encoder, nullptr);
  STATSTG st{};
  stream->Stat(&st, STATFLAG_NONAME);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::string bytes(std::size_t(st.cbSize.QuadPart), '\0');
  ULONG got = 0;
  stream->Read(bytes.data(), ULONG(bytes.size()), &got);
  return bytes;
}

// A PNG of w x h in one colour, with optional bands of another colour on its left and right.
std::string png(int w, int h, ovColor fill, int band = 0, ovColor bandColour = 0) {
  gpBitmap bmp;
  GP(GdipCreateBitmapFromScan0, w, h, 0, PixelFormat32bppARGB, nullptr, bmp.put());
  {
    gpGraphics g;
    GP(GdipGetImageGraphicsContext, bmp.get(), g.put());
    GP(GdipGraphicsClear, g.get(), ARGB(fill));
    if (band) {
      gpBrush brush;
      GP(GdipCreateSolidFill, ARGB(bandColour), brush.put());
      GP(GdipFillRectangleI, g.get(), brush.get(), 0, 0, band, h);
      GP(GdipFillRectangleI, g.get(), brush.get(), w - band, 0, band, h);
    }
  }
  const CLSID pngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
  return fileBytes(bmp, pngEncoder);
}

constexpr ovColor kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

TEST(OverlayCanvas, FontsAndMeasure) {
  ASSERT_TRUE(gpStart());
  EXPECT_NE(gpFont(true, 14), nullptr);
  EXPECT_NE(gpFont(false, 11.5f), nullptr);
  EXPECT_EQ(gpFont(true, 14), gpFont(true, 14));
  EXPECT_NE(gpFormat(0), gpFormat(1));
  gpBitmap bmp;
  GP(GdipCreateBitmapFromScan0, 4, 4, 0, PixelFormat32bppPARGB, nullptr, bmp.put());
  gpGraphics g;
  GP(GdipGetImageGraphicsContext, bmp.get(), g.put());
  gpCanvas c(g.get());
  EXPECT_EQ(c.measure("", true, 14), 0);
  float one = c.measure("Speaker", true, 14), two = c.measure("Speaker Speaker", true, 14);
  EXPECT_GT(one, 20);
  EXPECT_GT(two, 1.8f * one);
  EXPECT_GT(c.measure("Speaker", true, 21), 1.3f * one);
  EXPECT_EQ(c.measure(std::string("a\0b", 3), true, 14), 0) << "a text holding a NUL is neither measured nor drawn";
}

TEST(OverlayCanvas, AvatarCoversACircle) {
  long live = gpAvatarsLive();
  {
    // 200 x 100 with blue bands 50 wide: covering the circle shows only the red middle.
    ovPic wide = gpAvatar(png(200, 100, kRed, 50, kBlue));
    ovPic tall = gpAvatar(png(100, 200, kRed));
    ASSERT_TRUE(wide);
    ASSERT_TRUE(tall);
    EXPECT_EQ(gpAvatarsLive(), live + 2);
    auto* img = static_cast<GpImage*>(const_cast<void*>(wide.get()));
    UINT w = 0, h = 0;
    GP(GdipGetImageWidth, img, &w);
    GP(GdipGetImageHeight, img, &h);
    EXPECT_EQ(w, 96u);
    EXPECT_EQ(h, 96u);
    int a = 0;
    for (auto [x, y] : {std::pair{48, 48}, {6, 48}, {90, 48}, {48, 4}}) {
      EXPECT_TRUE(similar(pixelOf(img, x, y, &a), {255, 0, 0}, 8)) << x << "," << y << " " << pixelOf(img, x, y);
      EXPECT_GT(a, 200);
    }
    pixelOf(img, 2, 2, &a);
    EXPECT_EQ(a, 0) << "the corners outside the circle stay transparent";
    pixelOf(img, 93, 93, &a);
    EXPECT_EQ(a, 0);
    auto* t = static_cast<GpImage*>(const_cast<void*>(tall.get()));
    EXPECT_TRUE(similar(pixelOf(t, 48, 6), {255, 0, 0}, 8));
  }
  EXPECT_EQ(gpAvatarsLive(), live) << "released with their last owner";
  EXPECT_FALSE(gpAvatar("not an image at all"));
  EXPECT_FALSE(gpAvatar(""));
  EXPECT_EQ(gpAvatarsLive(), live);
}

// A real PNG of w x h pixels, one bit of grey each, all black: its zlib data is a single block of
// fixed Huffman codes that repeat the last byte 258 at a time, so 12000 x 12000 pixels fit in
// about 110 KB, well within the picture message limit.
std::string blackPng(uint32_t w, uint32_t h) {
  static uint32_t crcTable[256] = {};
  if (!crcTable[1])
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      crcTable[n] = c;
    }
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto chunk = [&](const std::string& type, const std::string& data) {
    std::string body = type + data;
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : body) c = crcTable[(c ^ uint8_t(ch)) & 0xFF] ^ (c >> 8);
    return be32(uint32_t(data.size())) + body + be32(c ^ 0xFFFFFFFFu);
  };
  std::string bits;
  uint32_t acc = 0;
  int used = 0;
  auto put = [&](uint32_t v, int n) {  // n bits, least significant first
    for (int i = 0; i < n; ++i) {
      acc |= ((v >> i) & 1) << used;
      if (++used == 8) {
        bits += char(acc);
        acc = 0;
        used = 0;
      }
    }
  };
  auto code = [&](uint32_t c, int n) {  // a Huffman code, most significant bit first
    for (int i = n - 1; i >= 0; --i) put((c >> i) & 1, 1);
  };
  uint64_t total = uint64_t(h) * (1 + (w + 7) / 8), done = 1;
  put(1, 1);         // the last block
  put(1, 2);         // fixed Huffman codes
  code(0x30, 8);     // literal 0
  for (; total - done >= 258; done += 258) {
    code(0xC5, 8);   // length 258 (code 285)
    code(0, 5);      // distance 1
  }
  for (; done < total; ++done) code(0x30, 8);
  code(0, 7);        // end of block
  if (used) bits += char(acc);
  uint32_t adler = uint32_t((total % 65521) << 16 | 1);
  std::string ihdr = be32(w) + be32(h) + std::string("\x01\x00\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "\x78\x01" + bits + be32(adler)) +
         chunk("IEND", "");
}

// An image file made by GDI+'s own encoder (PNG or JPEG).
std::string encoded(int w, int h, const CLSID& encoder) {
  gpBitmap bmp;
  GP(GdipCreateBitmapFromScan0, w, h, 0, PixelFormat32bppARGB, nullptr, bmp.put());
  return fileBytes(bmp, encoder);
}
const CLSID kJpegEncoder = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

std::size_t peakMemory() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return std::max(pmc.PeakWorkingSetSize, pmc.PeakPagefileUsage);
}

// Files that would unpack into huge bitmaps are refused by their header, before GDI+ sees them;
// a file that does not decode is not made into a picture.
TEST(OverlayPictures, BombsAndBrokenFilesMakeNoPicture) {
  ASSERT_TRUE(gpStart());
  long live = gpAvatarsLive();
  std::string small = blackPng(64, 64), bomb = blackPng(12000, 12000);
  ASSERT_LT(bomb.size(), kMaxPictureBytes);
  EXPECT_TRUE(gpAvatar(small)) << "the same kind of file at a sensible size is a picture";
  EXPECT_FALSE(gpAvatar(bomb));

  // A 1 x 1 PNG whose header claims 65535 x 65535 (its check sum no longer matches either).
  std::string liar = png(1, 1, kRed);
  liar.replace(16, 8, std::string("\0\0\xFF\xFF\0\0\xFF\xFF", 8));
  EXPECT_EQ(ovImageHeader(liar)->size, (ovImageSize{65535, 65535}));
  EXPECT_FALSE(gpAvatar(liar));

  std::string jpeg = encoded(200, 150, kJpegEncoder);
  ASSERT_EQ(ovImageHeader(jpeg)->size, (ovImageSize{200, 150}));
  EXPECT_TRUE(gpAvatar(jpeg));
  for (std::size_t cut : {std::size_t(40), jpeg.size() / 2, jpeg.size() - 2}) {
    ovPic pic = gpAvatar(jpeg.substr(0, cut));
    if (pic) EXPECT_EQ(gpAvatarsLive(), live + 1) << "a cut file that still decodes is one picture";
  }
  EXPECT_FALSE(gpAvatar(jpeg.substr(0, 40))) << "cut before its frame header";
  EXPECT_EQ(gpAvatarsLive(), live);
  EXPECT_LT(peakMemory(), std::size_t(200) << 20);
}

// The overlay thread's messages, seen through a hook on that thread: ticks of the animation and
// full-screen check timers, markers that tell when everything posted before them has been
// handled, and probes that ask, on that thread, whether the animation timer is armed.
constexpr UINT kMarker = WM_APP + 99, kProbeAnimation = WM_APP + 98, kProbeCheck = WM_APP + 97;
std::atomic<int> animTicks = 0, checkTicks = 0;
std::atomic<bool> animArmed = false, checkArmed = false;
// Each marker and probe carries a number of its own: a wait is over when the hook has seen that
// number, so no earlier or doubled signal can end it early.
std::atomic<WPARAM> lastSeen = 0;
WPARAM lastSent = 0;
HANDLE markerSeen = CreateEventW(nullptr, FALSE, FALSE, nullptr);

LRESULT CALLBACK watch(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    const MSG* m = reinterpret_cast<const MSG*>(lp);
    if (m->message == WM_TIMER && m->wParam == kOvAnimTimer) ++animTicks;
    if (m->message == WM_TIMER && m->wParam == kOvCheckTimer) ++checkTicks;
    if (m->message == kProbeAnimation) {
      // Only the owning thread can ask, and KillTimer is the only question: it says whether the
      // timer was armed. One that was is armed again at the overlay's 90 ms, so a failing check
      // leaves the overlay animating as it was.
      animArmed = KillTimer(m->hwnd, kOvAnimTimer) != FALSE;
      if (animArmed) SetTimer(m->hwnd, kOvAnimTimer, 90, nullptr);
    }
    if (m->message == kProbeCheck) {
      checkArmed = KillTimer(m->hwnd, kOvCheckTimer) != FALSE;
      if (checkArmed) SetTimer(m->hwnd, kOvCheckTimer, 1000, nullptr);
    }
    if (m->message == kMarker || m->message == kProbeAnimation || m->message == kProbeCheck) {
      lastSeen = m->wParam;
      SetEvent(markerSeen);
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// Waits (up to 5 s) until counter has reached at least n.
bool reaches(const std::atomic<int>& counter, int n) {
  for (int i = 0; i < 250 && counter < n; ++i) Sleep(20);
  return counter >= n;
}

// The page's notices, read from the host's queue (nothing else in this program posts to it).
std::vector<std::string> posted;
int postedCount(const std::string& text) {
  for (std::string& t : theWin().pending.take()) posted.push_back(std::move(t));
  return int(std::count(posted.begin(), posted.end(), text));
}

// The Unix path of a Windows path (Wine's own conversion).
std::string unixPath(const std::string& path) {
  using toUnix = char*(CDECL*)(const wchar_t*);
  auto f = reinterpret_cast<toUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!f) return {};
  char* p = f(wide(path).c_str());
  std::string out = p ? p : "";
  if (p) HeapFree(GetProcessHeap(), 0, p);
  return out;
}

class OverlayWindow : public ::testing::Test {
 protected:
  static inline HWND window = nullptr;

  static void SetUpTestSuite() {
    ovStart();
    window = reinterpret_cast<HWND>(ovStore().window());
    ASSERT_TRUE(window);
    hook = SetWindowsHookExW(WH_GETMESSAGE, watch, nullptr, GetWindowThreadProcessId(window, nullptr));
    ASSERT_TRUE(hook);
  }
  static void TearDownTestSuite() {
    ovUseScreenFactsStandIn(nullptr);
    UnhookWindowsHookEx(hook);
  }
  static inline HHOOK hook = nullptr;

  // Posts msg (a marker or a probe) and waits, up to 5 s, until the overlay thread has taken it.
  static bool handled(UINT msg) {
    WPARAM n = ++lastSent;
    PostMessageW(window, msg, n, 0);
    ULONGLONG until = GetTickCount64() + 5000;
    while (lastSeen < n) {
      ULONGLONG now = GetTickCount64();
      if (now >= until) return false;
      WaitForSingleObject(markerSeen, DWORD(until - now));
    }
    return true;
  }

  // Waits until the overlay thread has handled everything posted to it so far.
  static void sync() { ASSERT_TRUE(handled(kMarker)); }

  // Whether the animation timer is armed once everything posted so far has been handled.
  static bool animating() {
    EXPECT_TRUE(handled(kProbeAnimation));
    return animArmed;
  }

  // Whether the full-screen check timer is armed, likewise.
  static bool checking() {
    EXPECT_TRUE(handled(kProbeCheck));
    return checkArmed;
  }

  static RECT rect() {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
  }

  // The whole screen as the compositor shows it, saved as tests\screens\overlay-NAME.png.
  static gpBitmap capture(const std::string& name) {
    // The compositor repaints on its own time and tells nobody when it has: a settle delay is all
    // there is.
    Sleep(250);
    std::string dir = joinPath(testsDir(), "screens");
    createFolder(dir);
    std::string file = joinPath(dir, "overlay-" + name + ".png");
    DeleteFileW(wide(file).c_str());
    // Wine starts the Unix program without waiting for it: it writes a side file and renames it
    // when done, so the picture is read only once complete.
    std::string target = unixPath(file);
    std::wstring cmd = wide("/bin/sh -c \"import -window root '" + target + ".tmp.png' && mv '" + target + ".tmp.png' '" +
                            target + "'\"");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    bool started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    EXPECT_TRUE(started) << narrow(cmd) << " error " << GetLastError();
    if (started) {
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
    for (int i = 0; i < 400 && !fileExists(file); ++i) Sleep(25);
    gpBitmap bmp;
    GP(GdipCreateBitmapFromFile, wide(file).c_str(), bmp.put());
    EXPECT_TRUE(bmp) << "no screenshot at " << file;
    return bmp;
  }

  // A pixel of the overlay picture at (x, y) of the window, on the screenshot.
  static Rgb at(const gpBitmap& shot, int x, int y) {
    RECT r = rect();
    return pixelOf(shot.get(), r.left + x, r.top + y);
  }
  static Rgb background(const gpBitmap& shot) { return pixelOf(shot.get(), 1915, 5); }

  // A probe window of game_window.exe (window class `cls`, `mode` as the tool takes it), started
  // and ready; its window is null when it did not come up.
  struct Game {
    unique_handle process, thread;
    HWND window = nullptr;
    std::string why;  // what went wrong when there is no window
    Game() = default;
    Game(Game&&) = default;
    // A test that stops early leaves no game covering the screen for the tests after it.
    ~Game() {
      if (process) TerminateProcess(process.get(), 0);
    }
  };
  static Game startGame(const std::string& cls, const std::string& mode) {
    std::string event = "Brenthollow" + cls + "Ready";
    unique_handle ready(CreateEventW(nullptr, TRUE, FALSE, wide(event).c_str()));
    Game g;
    if (!ready) {
      g.why = "no ready event: error " + std::to_string(GetLastError());
      return g;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = wide(quote(toolPath("game_window.exe")) + " " + cls + " " + mode + " " + event);
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      g.why = "not started: error " + std::to_string(GetLastError());
      return g;
    }
    g.process.reset(pi.hProcess);
    g.thread.reset(pi.hThread);
    HANDLE either[] = {ready.get(), g.process.get()};
    DWORD woke = WaitForMultipleObjects(2, either, FALSE, 10000);
    if (woke == WAIT_OBJECT_0) {
      g.window = FindWindowW(wide(cls).c_str(), nullptr);
      if (!g.window) g.why = "ready, but no window of class " + cls;
    } else if (woke == WAIT_OBJECT_0 + 1) {
      DWORD code = 0;
      GetExitCodeProcess(g.process.get(), &code);
      g.why = "ended with exit code " + std::to_string(code);
    } else {
      g.why = "not ready within 10 s";
    }
    return g;
  }

  static std::string state(const std::string& style, const std::string& pos = "", bool st = true) {
    std::string s = R"({"pos":")" + pos + R"(",)" + (st ? R"("st":")" + style + R"(",)" : "") +
                    R"("ch":"Night raid","tot":11,"now":"Speaking now","on":"online","p":[)";
    const char* names[] = {"Ana Maria", "Bob", "Chiara Longname-Ferreira", "Dmitri", "Eve", "Farid", "Gus", "Hana"};
    for (int i = 0; i < 8; ++i) {
      s += std::string(i ? "," : "") + R"({"id":")" + std::to_string(7 + i) + R"(","n":")" + names[i] + R"(","h":)" +
           std::to_string(i * 45) + R"(,"s":)" + (i % 3 == 2 ? "false" : "true") + R"(,"a":)" + (i == 1 ? "true" : "false") +
           R"(,"av":)" + (i == 0 ? "1" : "0") + "}";
    }
    return s + "]}";
  }
};

TEST_F(OverlayWindow, WindowClassStylesAndHiddenWhenNothingShows) {
  wchar_t cls[64] = {}, title[64] = {};
  GetClassNameW(window, cls, 64);
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(cls, L"BrenthollowOverlay");
  EXPECT_STREQ(title, L"Brenthollow overlay");
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE),
            WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP, WS_POPUP);
  EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  overlaySet2("");
  sync();
  EXPECT_FALSE(IsWindowVisible(window));

  HWND before = GetForegroundWindow();
  overlaySet2(state("card", "br"));
  sync();
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetForegroundWindow(), before) << "showing never activates";
  RECT r = rect();
  EXPECT_EQ(r.right, 1920 - 8);
  EXPECT_EQ(r.bottom, 1080 - 80);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 10 + 46 * 6 + 66 + 10);

  overlaySet("");  // the line form with nobody speaking
  sync();
  EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(OverlayWindow, AnimatesOnlyWhileSomebodySpeaksInAStyle) {
  // Animating: the timer ticks on; standing still: no timer is armed to tick.
  auto ticksOn = [](const std::string& payload) {
    overlaySet2(payload);
    sync();
    animTicks = 0;
    return reaches(animTicks, 3);
  };
  auto armedAfter = [](const std::string& payload) {
    overlaySet2(payload);
    return animating();
  };
  EXPECT_TRUE(ticksOn(state("card")));
  EXPECT_FALSE(armedAfter(R"({"st":"card","p":[{"n":"quiet"}]})"));
  EXPECT_FALSE(armedAfter(state("mini"))) << "the mini style has nothing that moves";
  std::string lowest = R"({"st":"card","p":[{"n":"a"},{"n":"b"},{"n":"c"},{"n":"d"},{"n":"e"},{"n":"f"},)"
                       R"({"n":"g","s":true},{"n":"h","s":true}]})";
  EXPECT_FALSE(armedAfter(lowest)) << "speakers below the sixth row of a card move nothing on it";
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(armedAfter(state("pill", "", false))) << "no style: the pill is drawn, its bars stand still";
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(ticksOn(state("card")));
  EXPECT_FALSE(armedAfter(""));
}

TEST_F(OverlayWindow, StylesNoteAndPictureOnTheScreen) {
  overlayAvatar("7|v1|data:image/png;base64," + base64Encode(png(200, 100, kRed, 50, kBlue)));
  for (int i = 0; i < 200 && ovStore().copy().avatars->count("7") == 0; ++i) Sleep(20);
  ASSERT_EQ(ovStore().copy().avatars->count("7"), 1u);

  overlaySet2(state("card"));
  sync();
  gpBitmap shot = capture("card");
  Rgb bg = background(shot);
  EXPECT_TRUE(similar(at(shot, 2, 2), bg, 3)) << "transparent outside the panels " << at(shot, 2, 2) << " vs " << bg;
  EXPECT_TRUE(similar(at(shot, 300, 30), over(ovPalette::panel, 240, bg), 8)) << at(shot, 300, 30) << " bg " << bg;
  // Row 0 carries the picture: red within its circle (also near its edge, so it covers rather
  // than squeezes the 2:1 source), not red at the corner of its square.
  EXPECT_TRUE(similar(at(shot, 41, 88), {255, 0, 0}, 16)) << at(shot, 41, 88);
  EXPECT_TRUE(similar(at(shot, 31, 88), {255, 0, 0}, 24)) << at(shot, 31, 88);
  EXPECT_LT(at(shot, 29, 76).r, 100) << at(shot, 29, 76);

  overlaySet2(state("pill"));
  sync();
  shot = capture("pill");
  EXPECT_EQ(rect().bottom - rect().top, 10 + 6 * 38 - 6 + 10) << "six speakers, six pills";
  EXPECT_TRUE(similar(at(shot, 40, 14), over(ovPalette::panel, 240, bg), 8)) << at(shot, 40, 14);
  EXPECT_TRUE(similar(at(shot, 26, 26), {255, 0, 0}, 16)) << "the picture in the first pill " << at(shot, 26, 26);
  EXPECT_TRUE(similar(at(shot, 2, 2), bg, 3));

  overlaySet2(state("spot"));
  sync();
  shot = capture("spot");
  EXPECT_TRUE(similar(at(shot, 330, 50), over(ovPalette::panel, 240, bg), 8)) << at(shot, 330, 50);
  EXPECT_TRUE(similar(at(shot, 2, 2), bg, 3));

  overlaySet2(state("mini"));
  sync();
  shot = capture("mini");
  EXPECT_EQ(rect().bottom - rect().top, 10 + 5 * 42 + 40 + 10) << "six speakers, six bubbles";
  EXPECT_TRUE(similar(at(shot, 28, 30), {255, 0, 0}, 16)) << "the first bubble's picture " << at(shot, 28, 30);
  EXPECT_TRUE(similar(at(shot, rect().right - rect().left - 3, 3), bg, 3));

  overlaySet2("");
  overlayNote("\nRaid starts\nEveryone to the east gate in five minutes");
  sync();
  shot = capture("note");
  EXPECT_EQ(rect().right - rect().left, 360);
  EXPECT_EQ(rect().bottom - rect().top, 82);
  EXPECT_TRUE(similar(at(shot, 27, 41), {255, 77, 85}, 12)) << "the badge " << at(shot, 27, 41);
  EXPECT_TRUE(similar(at(shot, 345, 40), over(ovPalette::panel, 240, bg), 8)) << at(shot, 345, 40);

  // The note again, so that its six seconds count from here and not from before the screenshot.
  overlayNote("\nRaid starts\nEveryone to the east gate in five minutes");
  overlaySet2(state("card"));
  sync();
  capture("note-card");
  EXPECT_EQ(rect().bottom - rect().top, 10 + 62 + 8 + 46 * 6 + 66 + 10) << "the note above the card";
}

TEST_F(OverlayWindow, NoteGoesAwayByItselfAfterSixSeconds) {
  overlaySet2("");
  overlayNote("b\nBack soon\n");
  sync();
  ASSERT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(rect().bottom, 1080 - 80) << "the note moved the overlay to the bottom";
  ULONGLONG shown = GetTickCount64();
  while (IsWindowVisible(window) && GetTickCount64() - shown < 9000) Sleep(50);
  ULONGLONG after = GetTickCount64() - shown;
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_GE(after, 5500u);
  EXPECT_LE(after, 7500u) << "repainted without the note soon after it expired";
}

// Stands in for the system's report of a Direct3D full-screen program; the foreground window and
// its rectangle are the real ones.
struct ReportsFullScreen : ovSystemFacts {
  ReportsFullScreen() { ovUseScreenFactsStandIn(this); }
  ~ReportsFullScreen() override { ovUseScreenFactsStandIn(nullptr); }
  std::optional<int> notificationState() override { return kQunsRunningD3DFullScreen; }
};

// What the full-screen decision sees right now, for a failure message.
std::string screenStory() {
  ovSystemFacts f;
  std::string s = "foreground";
  if (f.hasForeground()) {
    s += " class '" + f.foregroundClass() + "' ours " + std::to_string(f.foregroundIsOurs());
    if (auto b = f.foregroundBounds())
      s += " rect " + std::to_string(b->first.L) + "," + std::to_string(b->first.T) + "," + std::to_string(b->first.R) +
           "," + std::to_string(b->first.B);
  } else {
    s += " none";
  }
  auto state = f.notificationState();
  s += " notification " + (state ? std::to_string(*state) : std::string("none"));
  s += " mode changed " + std::to_string(f.dispModeChanged()) + " blocked " + std::to_string(overlayFullscreenHidden());
  return s;
}

TEST_F(OverlayWindow, FullScreenProgramHidesTheOverlayAndTellsThePage) {
  overlaySet2(state("card"));
  sync();
  ASSERT_TRUE(IsWindowVisible(window)) << screenStory();
  Game game = startGame("OverlayTestGame", "cover");
  HWND gameWindow = game.window;
  ASSERT_TRUE(gameWindow) << game.why;
  for (int i = 0; i < 100 && GetForegroundWindow() != gameWindow; ++i) Sleep(20);
  ASSERT_EQ(GetForegroundWindow(), gameWindow);

  // A borderless window covering the screen, with nothing reported and the mode unchanged: shown,
  // also after the next full-screen check has run.
  overlaySet2(state("card"));
  sync();
  int checks = checkTicks;
  ASSERT_TRUE(reaches(checkTicks, checks + 1));
  sync();
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(postedCount("ov-fs:1"), 0);

  ReportsFullScreen fullScreen;
  for (int i = 0; i < 150 && IsWindowVisible(window); ++i) Sleep(20);  // the check timer, within a second
  EXPECT_FALSE(IsWindowVisible(window));
  for (int i = 0; i < 3; ++i) {
    overlaySet2(state(i % 2 ? "spot" : "pill"));
    sync();
  }
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(overlayFullscreenHidden());
  EXPECT_EQ(postedCount("ov-fs:1"), 1) << "once, however many paints follow";
  EXPECT_FALSE(animating()) << "no animation while hidden by a full-screen program";

  PostMessageW(gameWindow, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(game.process.get(), 10000), WAIT_OBJECT_0);
  for (int i = 0; i < 150 && !IsWindowVisible(window); ++i) Sleep(20);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(postedCount("ov-fs:0"), 1);
  EXPECT_FALSE(overlayFullscreenHidden());
}

// Many pictures for the same few ids while the animation repaints: every replaced picture is
// released once no paint holds it, and the cache ends with one per id.
TEST_F(OverlayWindow, PictureStormLeavesOnePicturePerId) {
  std::string pics[] = {base64Encode(png(64, 64, kRed)), base64Encode(png(80, 40, kBlue)),
                        base64Encode(png(40, 80, 0xFF00FF00))};
  overlaySet2(R"({"st":"card","p":[{"id":"s0","n":"a","s":true,"av":1},{"id":"s1","n":"b","s":true,"av":1},)"
              R"({"id":"s2","n":"c","s":true,"av":1}]})");
  sync();
  long before = gpAvatarsLive();
  for (int i = 0; i < 300; ++i) {
    overlayAvatar("s" + std::to_string(i % 3) + "|" + std::to_string(i) + "|data:image/png;base64," + pics[i % 3]);
    if (i % 50 == 0) Sleep(30);
  }
  for (int i = 0; i < 1500 && ovPicturesWaiting() > 0; ++i) Sleep(20);
  ASSERT_EQ(ovPicturesWaiting(), 0u);
  sync();
  EXPECT_EQ(gpAvatarsLive(), before + 3);
  // More paints after the last picture: still one per id.
  int ticks = animTicks;
  EXPECT_TRUE(reaches(animTicks, ticks + 3));
  sync();
  EXPECT_EQ(gpAvatarsLive(), before + 3);
  EXPECT_TRUE(IsWindowVisible(window));
  capture("storm");
}


// A thousand picture messages for a hundred ids, bombs among them, as fast as the page can send
// them: the page's thread is never held up, the overlay thread keeps answering, the one worker
// works through what is left of the queue, and the table ends bounded, with memory to spare.
TEST_F(OverlayWindow, PictureFloodWithBombsStaysResponsiveAndSmall) {
  std::string files[] = {base64Encode(png(64, 64, kRed)), base64Encode(blackPng(12000, 12000)),
                         base64Encode(encoded(120, 90, kJpegEncoder).substr(0, 300)), base64Encode(png(40, 80, kBlue))};
  overlaySet2(state("card"));
  sync();
  for (int i = 0; i < 1000; ++i) {
    overlayAvatar("f" + std::to_string(i % 100) + "|" + std::to_string(i) + "|data:image/png;base64," + files[i % 4]);
    if (i % 100 == 0) {
      DWORD_PTR answer = 0;
      EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer))
          << "the overlay thread answers while pictures are decoded";
    }
  }
  for (int i = 0; i < 1500 && ovPicturesWaiting() > 0; ++i) Sleep(20);
  ASSERT_EQ(ovPicturesWaiting(), 0u);
  sync();
  auto table = ovStore().copy().avatars;
  EXPECT_LE(table->size(), kMaxPictures);
  // Each id always gets the same kind of file: every fourth one only bombs.
  EXPECT_EQ(table->count("f97"), 0u);
  EXPECT_EQ(table->count("f93"), 0u);
  ASSERT_EQ(table->count("f96"), 1u) << "the last ids sent are the ones kept";
  ASSERT_EQ(table->count("f99"), 1u);
  EXPECT_EQ(table->at("f96").ver, 996);
  EXPECT_EQ(table->at("f99").ver, 999);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_LT(peakMemory(), std::size_t(200) << 20);
}


// An overlay with nothing to show arms no timer at all; one that shows arms the full-screen check.
TEST_F(OverlayWindow, NothingToShowWakesNothing) {
  overlaySet2(state("card"));
  sync();
  EXPECT_TRUE(checking());
  overlaySet("");
  sync();
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(animating());
  EXPECT_FALSE(checking());
}

// Every frame made from the kept still picture equals the whole picture painted from nothing at
// that frame, pixel for pixel: in each style with bars, with a note and a picture, at 100 % and
// 150 %. A frame that is already drawn, or a picture without bars, is not drawn again.
TEST(OverlayFrames, EachFrameEqualsAWholePaint) {
  ASSERT_TRUE(gpStart());
  auto pic = gpAvatar(png(200, 100, kRed, 50, kBlue));
  ASSERT_TRUE(pic);
  auto avatars = std::make_shared<ovAvatars>();
  (*avatars)["7"] = ovAvImg{1, pic};
  auto inputs = [&](const std::string& json, bool note) {
    ovInputs in;
    auto st = ovJsonState(json);
    EXPECT_TRUE(st) << json;
    for (ovP& p : st->P) p.N = ovTrim(p.N);
    in.state = std::make_shared<const ovState>(*st);
    in.avatars = avatars;
    in.noteShowing = note;
    in.noteTitle = "Raid starts";
    in.noteText = "Everyone to the east gate";
    return in;
  };
  std::string people = R"("ch":"Night raid","tot":11,"now":"Speaking now","on":"online","p":[)"
                       R"({"id":"7","n":"Ana Maria","s":true,"av":1,"h":10},{"n":"Bob","s":true,"a":true,"h":100},)"
                       R"({"n":"Chiara Longname-Ferreira","s":false,"h":200},{"n":"Dmitri","s":true,"h":300}]})";
  int compared = 0;
  for (float k : {1.0f, 1.5f})
    for (const char* style : {"pill", "card", "spot"})
      for (bool note : {false, true}) {
        ovInputs in = inputs(std::string(R"({"st":")") + style + R"(",)" + people, note);
        ovFrames frames;
        ASSERT_EQ(frames.repaint(in, k, 3), ovFrames::result::drawn);
        EXPECT_TRUE(frames.moves());
        EXPECT_FALSE(frames.animate(3)) << "the frame is already drawn";
        for (int64_t f = 3; f < 9; ++f) {
          if (f > 3) ASSERT_TRUE(frames.animate(f));
          int32_t w = 0, h = 0;
          std::vector<uint32_t> whole = ovWholePicture(in, k, f, w, h);
          ASSERT_EQ(w, frames.width());
          ASSERT_EQ(h, frames.height());
          std::size_t differ = 0, first = 0;
          for (std::size_t i = 0; i < whole.size(); ++i)
            if (whole[i] != frames.pixels()[i] && differ++ == 0) first = i;
          EXPECT_EQ(differ, 0u) << style << " k " << k << " note " << note << " frame " << f << ": first at ("
                                << first % w << "," << first / w << ")";
          ++compared;
        }
      }
  EXPECT_EQ(compared, 2 * 3 * 2 * 6);

  ovFrames mini;
  ASSERT_EQ(mini.repaint(inputs(R"({"st":"mini",)" + people, false), 1.5f, 0), ovFrames::result::drawn);
  EXPECT_FALSE(mini.moves());
  EXPECT_FALSE(mini.animate(1)) << "nothing moves in the mini style";
  ovFrames none;
  EXPECT_EQ(none.repaint(inputs(R"({"st":"pill"})", false), 1, 0), ovFrames::result::nothing) << "nothing to show";
}

// A channel's join burst: 40 people's pictures sent at once are all decoded and kept.
TEST_F(OverlayWindow, BurstOfFortyPicturesAllKept) {
  overlaySet2(state("card"));
  sync();
  std::string pic = base64Encode(png(120, 120, kBlue));
  for (int i = 0; i < 40; ++i) overlayAvatar("b" + std::to_string(i) + "|1|data:image/png;base64," + pic);
  for (int i = 0; i < 1500 && ovPicturesWaiting() > 0; ++i) Sleep(20);
  ASSERT_EQ(ovPicturesWaiting(), 0u);
  auto table = ovStore().copy().avatars;
  for (int i = 0; i < 40; ++i) EXPECT_EQ(table->count("b" + std::to_string(i)), 1u) << i;
}

// A state equal to the one on the screen draws nothing again; a change of it, or of a picture it
// shows, does.
TEST_F(OverlayWindow, IdenticalStatesDoNotRepaint) {
  overlaySet2(state("card"));
  sync();
  long before = ovWholePaints();
  for (int i = 0; i < 3; ++i) overlaySet2(state("card"));
  sync();
  EXPECT_EQ(ovWholePaints(), before);
  EXPECT_TRUE(IsWindowVisible(window));
  overlaySet2(state("pill"));
  sync();
  EXPECT_EQ(ovWholePaints(), before + 1);
  overlayAvatar("7|9|data:image/png;base64," + base64Encode(png(64, 64, kBlue)));
  for (int i = 0; i < 250 && ovStore().copy().avatars->at("7").ver != 9; ++i) Sleep(20);
  sync();
  EXPECT_EQ(ovWholePaints(), before + 2) << "the first participant's picture changed";
  overlayAvatar("99|1|data:image/png;base64," + base64Encode(png(64, 64, kBlue)));
  for (int i = 0; i < 250 && ovStore().copy().avatars->count("99") == 0; ++i) Sleep(20);
  sync();
  EXPECT_EQ(ovWholePaints(), before + 2) << "a picture of somebody not shown changes nothing";
}

// Two monitors, the second to the right at 150 %: a borderless game covering the second brings
// the overlay there, laid out at that monitor's scale; a display change re-places it. The test
// stands in for the screen's facts, as Wine's display reports one monitor.
struct TwoMonitors : ovSystemFacts {
  std::atomic<bool> movedLeft = false;  // the overlay thread reads it at any check
  ovRect second() const { return movedLeft ? ovRect{-2560, 0, 0, 1440} : ovRect{1920, 0, 1920 + 2560, 1440}; }
  bool hasForeground() override { return true; }
  std::optional<int> notificationState() override { return 5; }
  bool dispModeChanged() override { return false; }
  std::optional<std::pair<ovRect, ovRect>> foregroundBounds() override { return std::pair{second(), second()}; }
  bool foregroundIsOurs() override { return false; }
  std::string foregroundClass() override { return "GameWindow"; }
  std::vector<ovMonitor> monitors() override { return {{{0, 0, 1920, 1080}, 96, true}, {second(), 144, false}}; }
  TwoMonitors() { ovUseScreenFactsStandIn(this); }
  ~TwoMonitors() override { ovUseScreenFactsStandIn(nullptr); }
};

TEST_F(OverlayWindow, FollowsTheGameToItsMonitorAndScale) {
  overlaySet2("");
  sync();
  {
    TwoMonitors screen;
    overlaySet2(state("card", "br"));
    sync();
    ASSERT_TRUE(IsWindowVisible(window));
    RECT r = rect();
    EXPECT_EQ(r.right, 1920 + 2560 - 12) << "at the second monitor's right edge, 8 units at 150 %";
    EXPECT_EQ(r.bottom, 1440 - 120);
    EXPECT_EQ(r.right - r.left, 480) << "320 units at 150 %";

    // The second monitor moves (a display change): the overlay is placed again on it.
    screen.movedLeft = true;
    PostMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
    sync();
    EXPECT_EQ(rect().right, -12) << "placed again after the display change";
  }
  // Back to the system's facts: the game's monitor is gone, so the primary, at 100 %.
  PostMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
  sync();
  EXPECT_EQ(rect().right, 1920 - 8);
  EXPECT_EQ(rect().right - rect().left, 320);
}

// A locked session or a screen saver (nobody present): the overlay stays but stops animating,
// and animates again once somebody is back, both at the next full-screen check.
struct NobodyThere : ovSystemFacts {
  NobodyThere() { ovUseScreenFactsStandIn(this); }
  ~NobodyThere() override { ovUseScreenFactsStandIn(nullptr); }
  std::optional<int> notificationState() override { return kQunsNotPresent; }
};

TEST_F(OverlayWindow, NobodyToSeeItStopsTheAnimation) {
  overlaySet2(state("card"));
  ASSERT_TRUE(animating());
  {
    NobodyThere away;
    for (int i = 0; i < 150 && animating(); ++i) Sleep(20);
    EXPECT_FALSE(animating());
    EXPECT_TRUE(IsWindowVisible(window));
  }
  for (int i = 0; i < 150 && !animating(); ++i) Sleep(20);
  EXPECT_TRUE(animating());
}

// A phone photo taken upright is stored on its side with an EXIF orientation: it is turned back
// before its square is cut. The file is red on its left and blue on its right as stored;
// orientation 6 (turn clockwise) puts the red on top.
TEST(OverlayPictures, ExifOrientationTurnsThePicture) {
  ASSERT_TRUE(gpStart());
  gpBitmap bmp;
  GP(GdipCreateBitmapFromScan0, 100, 100, 0, PixelFormat32bppARGB, nullptr, bmp.put());
  {
    gpGraphics g;
    GP(GdipGetImageGraphicsContext, bmp.get(), g.put());
    GP(GdipGraphicsClear, g.get(), ARGB(kBlue));
    gpBrush red;
    GP(GdipCreateSolidFill, ARGB(kRed), red.put());
    GP(GdipFillRectangleI, g.get(), red.get(), 0, 0, 50, 100);
  }
  std::string jpeg = fileBytes(bmp, kJpegEncoder);
  auto exif = [](uint16_t orientation) {
    std::string tiff = std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) +
                       std::string{char(orientation), 0, 0, 0} + std::string(4, '\0');
    std::string body = std::string("Exif\0\0", 6) + tiff;
    std::size_t n = body.size() + 2;
    return std::string{char(0xFF), char(0xE1), char(n >> 8), char(n)} + body;
  };
  auto colours = [&](uint16_t orientation) {
    std::string file = jpeg.substr(0, 2) + exif(orientation) + jpeg.substr(2);
    EXPECT_EQ(ovImageHeader(file)->orientation, orientation);
    ovPic pic = gpAvatar(file);
    EXPECT_TRUE(pic);
    auto* img = static_cast<GpImage*>(const_cast<void*>(pic.get()));
    return std::pair{pixelOf(img, 48, 20), pixelOf(img, 20, 48)};  // top middle, left middle
  };
  auto [top1, left1] = colours(1);
  EXPECT_TRUE(similar(left1, {255, 0, 0}, 40)) << "upright as stored: red on the left " << left1;
  auto [top6, left6] = colours(6);
  EXPECT_TRUE(similar(top6, {255, 0, 0}, 40)) << "turned clockwise: red on top " << top6;
  auto [top8, left8] = colours(8);
  EXPECT_TRUE(similar(top8, {0, 0, 255}, 40)) << "turned anticlockwise: blue on top " << top8;
}

// A game that makes itself topmost and takes the foreground does not keep the overlay under it.
TEST_F(OverlayWindow, TopmostGameInFrontDoesNotCoverTheOverlay) {
  overlaySet2(state("card"));
  sync();
  ASSERT_TRUE(IsWindowVisible(window)) << screenStory();
  Game game = startGame("OverlayTopmostGame", "topmost");
  HWND gameWindow = game.window;
  ASSERT_TRUE(gameWindow) << game.why;
  EXPECT_TRUE(GetWindowLongPtrW(gameWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
  auto above = [&] {
    for (HWND w = GetWindow(window, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
      if (w == gameWindow) return false;
    return true;
  };
  for (int i = 0; i < 250 && !above(); ++i) Sleep(20);
  EXPECT_TRUE(above()) << "the overlay is back above the topmost game";
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_NE(GetForegroundWindow(), window) << "and never takes the focus";
  PostMessageW(gameWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(game.process.get(), 10000), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace bh::test
