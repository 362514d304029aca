#pragma once
// The push-to-talk key monitor: six key slots the page binds, a capture mode that reports the
// next key pressed, and the poll loop that turns key changes into texts for the page. Key states,
// key names and sleeping come through keySource, so the loop runs against a script in tests.
#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace bh {

using postFn = std::function<void(std::string)>;

constexpr int keySlotCount = 6;
// Slot names in slot order; the name is the text sent to the page.
constexpr std::array<std::string_view, keySlotCount> keySlotNames = {"ptt", "mute", "deaf", "prio", "leave", "show"};
// Hold slots report press and release; the others (triggers) report the press only.
constexpr bool keySlotHolds(int slot) { return slot == 0 || slot == 3; }
// Virtual-key codes a slot can hold and capture can yield (1 and 2, the main mouse buttons, never).
constexpr int keyFirst = 3, keyLast = 254;
// Codes the monitor treats by themselves: Escape cancels a capture; left and right Shift, Ctrl and
// Alt (a run of six) are left to their generic codes; the middle and side mouse buttons have no
// layout name.
constexpr int keyEscape = 27;
constexpr int keySidedFirst = 160, keySidedLast = 165;
constexpr int keyMouse3 = 4, keyMouse4 = 5, keyMouse5 = 6;

using keySlots = std::array<int, keySlotCount>;  // 0: unbound

// What the page and the monitor share, all under the key lock. The program has one (hkShared);
// tests make their own.
class keyShared {
 public:
  void bind(const keySlots& slots);
  void setCapture(bool on);
  // Copies the slots and the capture flag for one poll.
  void snapshot(keySlots& slots, bool& capture);
  // Ends capture after a key was captured.
  void captured() { setCapture(false); }
  // Ends a capture that is still waiting; true when there was one.
  bool cancelCapture();
  // True for the first caller only: that caller starts the monitor.
  bool claimMonitor();

 private:
  std::mutex lock_;
  keySlots slots_{};
  bool capture_ = false;
  bool running_ = false;
};

// The slots a "keys:" list binds: comma-separated fields in slot order, each a decimal code in
// 3..254 or the slot stays unbound; fields past the sixth are ignored.
keySlots parseKeyList(std::string_view list);

// The page's requests. "keys:" binds the slots and starts the monitor, "key-capture" starts a
// capture and the monitor, "key-cancel" ends a capture. launch starts the monitor task; it runs
// only for the first request of the process.
void keysRequest(keyShared& shared, std::string_view list, const std::function<void()>& launch);
void keyCaptureRequest(keyShared& shared, const std::function<void()>& launch);
void keyCancelRequest(keyShared& shared);
// The main window lost activation: a capture still waiting ends as if the user had pressed
// Escape, so the page's capture prompt closes ("key-cap:0:"). The bound slots stay: push-to-talk
// works in other programs.
void keyDeactivated(keyShared& shared, const postFn& post);

// The platform side of the monitor.
class keySource {
 public:
  virtual ~keySource() = default;
  virtual bool down(int code) = 0;             // the key is down now
  virtual std::string name(int code) = 0;      // keyName
  // The foreground window is the program's main window. Capture reads keys only then: keys
  // typed into another program are none of the page's business.
  virtual bool foregroundIsOurs() = 0;
  virtual void sleep(int ms) = 0;
  // The window in front belongs to an elevated process (or to one whose elevation cannot be read):
  // the system then hides the keys from this unelevated one, and every read says "up".
  virtual bool foregroundElevated() = 0;
  // Tells the user why the keys went silent (a tray notice).
  virtual void tellKeysBlocked() = 0;
};

// Push-to-talk under an elevated window in front: it cannot be read there, but it can be told. The
// page hears "key-blocked:1" and "key-blocked:0" at each change, and the user one notice per
// process, at the first block.
class keyBlock {
 public:
  // blocked: a slot is bound and the foreground is elevated.
  void update(bool blocked, const postFn& post, keySource& keys);

 private:
  bool blocked_ = false;
  bool told_ = false;
};

// Poll intervals in milliseconds.
constexpr int hkBoundMs = 10, hkIdleMs = 120, hkCaptureMs = 15;

// The monitor's own state, and one poll: reads the keys, posts what changed, and returns how long
// to sleep before the next poll.
class hkMonitor {
 public:
  int poll(keyShared& shared, keySource& keys, const postFn& post);

 private:
  int slotPoll(const keySlots& slots, keySource& keys, const postFn& post);
  int capturePoll(keyShared& shared, keySource& keys, const postFn& post);

  std::array<bool, keySlotCount> prev_{};  // each slot's key was down at the last slot poll
  std::array<bool, 256> baseline_{};       // each code was down at the last capture poll
  bool baselineTaken_ = false;
  keyBlock block_;
};

// The monitor task: polls while running() holds, asked before each poll. The program's monitor
// keeps the default: for as long as the process lives.
void hkLoop(keyShared& shared, keySource& keys, const postFn& post,
            const std::function<bool()>& running = [] { return true; });

// Names that do not come from the keyboard layout: the side mouse buttons ("Mouse 3" for code 4,
// "Mouse 4", "Mouse 5"), empty for any other code.
std::string_view mouseKeyName(int code);
// Codes whose scan code needs the extended-key flag to be named (arrows, the navigation block,
// the Windows keys, numeric-pad divide, Num Lock, right Ctrl and right Alt).
bool extendedKey(int code);
// The name of a key the layout cannot name: "#" and the code.
std::string unnamedKey(int code);

}  // namespace bh
