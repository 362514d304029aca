// Key capture in the whole program under Wine: the voice page asks for the next key, and keys
// typed while another program's window is in front never reach it. The other program is a window
// of the test on a thread of its own, so it answers activation as a running program does.
#include <atomic>
#include <thread>

#include "../host/fixture.h"

namespace bh::test {
namespace {

const std::string kKeysVoice = "https://voice.example/g/1/voice?app=1";

// A plain top-level window with its own message loop. Posted kFront, its thread asks for the
// foreground; posted kGive, it hands the foreground to another window, as the program in front
// may.
class OtherProgram {
 public:
  static constexpr UINT kFront = WM_APP + 1, kGive = WM_APP + 2;

  OtherProgram() {
    thread_ = std::thread([this] { run(); });
    waitFor([this] { return window_.load() != nullptr; }, 10000);
  }
  ~OtherProgram() {
    if (HWND w = window_.load()) PostMessageW(w, WM_CLOSE, 0, 0);
    thread_.join();
  }
  HWND window() const { return window_.load(); }
  void front() const { PostMessageW(window_.load(), kFront, 0, 0); }
  void give(HWND to) const { PostMessageW(window_.load(), kGive, reinterpret_cast<WPARAM>(to), 0); }

 private:
  static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
      case kFront: SetForegroundWindow(h); return 0;
      case kGive: SetForegroundWindow(reinterpret_cast<HWND>(w)); return 0;
      case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
  void run() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BhTestOtherProgram";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"other program", WS_OVERLAPPEDWINDOW, 40, 40, 400, 300, nullptr,
                             nullptr, wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOWNA);
    window_ = w;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    window_ = nullptr;
  }
  std::atomic<HWND> window_{nullptr};
  std::thread thread_;
};

void key(WORD vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof in);
}

class ProgramKeys : public ::testing::Test {
 protected:
  Stage stage;
  Proc program;

  void SetUp() override {
    copyFileTo(programPath(), stage.exe);
    program = Proc(stage.exe, "", stage.env());
    ASSERT_TRUE(stage.waitLogged("commit " + stage.launcher()));
    stage.standIn("message " + stage.launcher() + " open:" + kKeysVoice);
    ASSERT_TRUE(stage.waitLogged("commit " + kKeysVoice));
  }
  void TearDown() override {
    stage.standIn("message " + stage.launcher() + " quit");
    program.wait(10000);
  }
  // The texts beginning with "key-cap:" that the program posted to the page, in order.
  std::vector<std::string> captures() const {
    std::vector<std::string> out;
    for (const std::string& c : stage.calls())
      if (c.starts_with("PostWebMessageAsString key-cap:")) out.push_back(c.substr(c.find(' ') + 1));
    return out;
  }
  // Presses the key as a hand does, up to `presses` times, until a capture beyond those already
  // posted arrives. The monitor reads the keys' state: a press shorter than its interval, or one
  // that began before a fresh baseline, is never seen, so one press proves nothing.
  bool pressUntilCaptured(WORD vk, int presses) const {
    std::size_t before = captures().size();
    auto captured = [&] { return captures().size() > before; };
    for (int press = 0; press < presses && !captured(); ++press) {
      key(vk, true);
      waitFor(captured, 150);
      key(vk, false);
      waitFor(captured, 150);
    }
    return captured();
  }
  bool inFront(HWND w) const {
    return waitFor([w] { return GetForegroundWindow() == w; }, 10000);
  }
};

// The page asks while the program is in front; another program comes to the front and the
// question ends as if Escape were pressed. Asked again while the other program is in front, keys
// typed there reach nobody; the first key captured is one pressed in the program.
TEST_F(ProgramKeys, KeysTypedInAnotherProgramAreNeverCaptured) {
  HWND ours = hostWindow();
  ASSERT_TRUE(ours);
  OtherProgram other;
  ASSERT_TRUE(other.window());
  SetForegroundWindow(ours);
  ASSERT_TRUE(inFront(ours)) << "the program's window never came to the front";

  stage.standIn("message " + kKeysVoice + " key-capture");
  other.front();
  ASSERT_TRUE(inFront(other.window())) << "Wine gave the test's window no foreground";
  ASSERT_TRUE(waitFor([&] { return !captures().empty(); }, 10000)) << "the waiting capture was not ended";
  EXPECT_EQ(captures(), std::vector<std::string>{"key-cap:0:"});

  // Asked again behind the other program's window (the page's script may do so at any time).
  stage.standIn("message " + kKeysVoice + " key-capture");
  // Nothing is to come, and no event says so: five presses held 150 ms each, while the monitor
  // reads every 15 ms.
  EXPECT_FALSE(pressUntilCaptured('Q', 5)) << captures().back();

  other.give(ours);
  ASSERT_TRUE(inFront(ours));
  ASSERT_TRUE(pressUntilCaptured('W', 50)) << "no key was captured in the program";
  EXPECT_EQ(captures(), (std::vector<std::string>{"key-cap:0:", "key-cap:87:W"}));
  EXPECT_EQ(stage.faults(), std::vector<std::string>{});
}

}  // namespace
}  // namespace bh::test
