// The key monitor's Windows side under Wine: key names from the keyboard layout, key states.
#include <gtest/gtest.h>

#include "../support.h"
#include "voice/hotkeys.h"
#include "voice/voice_win.h"

namespace bh::test {
namespace {

std::string layoutName(LONG param) {
  wchar_t buf[64];
  int n = GetKeyNameTextW(param, buf, 64);
  return n > 0 ? narrow(std::wstring_view(buf, n)) : "";
}

TEST(KeyName, NamesFromTheLayoutMouseButtonsAndNumbers) {
  EXPECT_EQ(keyName('A'), "A");
  EXPECT_EQ(keyName(4), "Mouse 3");
  EXPECT_EQ(keyName(5), "Mouse 4");
  EXPECT_EQ(keyName(6), "Mouse 5");
  EXPECT_EQ(keyName(7), "#7");  // no key has this code
}

TEST(KeyName, ArrowsAreNamedWithTheExtendedFlag) {
  // The left arrow shares its scan code with the numeric pad's 4; only the flag tells them apart.
  LONG scan = static_cast<LONG>(MapVirtualKeyW(VK_LEFT, MAPVK_VK_TO_VSC)) << 16;
  std::string extended = layoutName(scan | 0x1000000), numpad = layoutName(scan);
  ASSERT_FALSE(extended.empty());
  EXPECT_NE(extended, numpad);
  EXPECT_EQ(keyName(VK_LEFT), extended);
}

TEST(KeyState, KeysNotPressedReadAsUp) {
  winKeys keys;
  EXPECT_FALSE(keys.down('A'));
  EXPECT_FALSE(keys.down(VK_ESCAPE));
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) keys.sleep(10);  // really waits: a poll loop must never spin
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
}

}  // namespace
}  // namespace bh::test
