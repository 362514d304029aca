/*
 * Covers conversion between UTF-8 and UTF-16, trimming and case-blind comparison, and Base64. Bad
 * Unicode never stops a conversion but turns into U+FFFD, whereas bad Base64 is refused as a whole
 * with nullopt.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/text.h"
#include "base/utf.h"

namespace bh {
namespace {

TEST(Utf, RoundTripsAndReplacesInvalidInput) {
  std::string s = "aé€😀";
  EXPECT_EQ(toUtf16(s), u"aé€😀");
  EXPECT_EQ(toUtf8(toUtf16(s)), s);
  struct Case { std::string in; std::u16string out; };
  // A sequence that starts well but is cut short gives one U+FFFD for all its bytes, as \xe2\x82
  // before z does. Bytes that can never form a character give one each: \xc0\xaf gives two.
  const Case bad[] = {
      {"\xff", u"\uFFFD"},
      {"a\xc3", u"a\uFFFD"},                 // truncated sequence
      {"\xc0\xaf", u"\uFFFD\uFFFD"},         // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xe2\x82z", u"\uFFFDz"},
  };
  for (const auto& c : bad) EXPECT_EQ(toUtf16(c.in), c.out) << c.in;
  EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(toUtf8(u"x\xDC00y"), "x\xEF\xBF\xBDy");
}

TEST(Text, TrimAndFold) {
  EXPECT_EQ(trimSpace(" \t--min\r\n"), "--min");
  EXPECT_EQ(trimSpace("   "), "");
  EXPECT_TRUE(equalFold("--UnInstall", "--uninstall"));
  EXPECT_FALSE(equalFold("--uninstal", "--uninstall"));
  EXPECT_TRUE(startsWithFold("ZINDREL://x", "zindrel:"));
  EXPECT_FALSE(startsWithFold("zin", "zindrel:"));
  EXPECT_TRUE(containsFold("C:\\Program Files\\WindowsApps\\x.exe", "\\windowsapps\\"));
}

TEST(Base64, EncodesAndDecodes) {
  // The explicit length of 3 keeps the leading NUL, which would otherwise end the string at once.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\xfe", 3), "AP/+"}};
  for (const auto& [raw, enc] : cases) {
    EXPECT_EQ(base64Encode(raw), enc);
    EXPECT_EQ(base64Decode(enc), raw);
  }
  // Padding must be complete: "Zg=" has three characters, not a multiple of four.
  EXPECT_EQ(base64Decode("Zg="), std::nullopt);
  EXPECT_EQ(base64Decode("Z!=="), std::nullopt);
}

}  // namespace
}  // namespace bh
