// The language follows the user's UI language (under Wine: the environment's LANG), and the
// message box carries the product caption and the caller's text and answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support.h"
#include "base/messages.h"

namespace bh::test {
namespace {

TEST(Language, FollowsThePrimaryUiLanguage) {
  ScratchDir dir("lang");
  // Regional variants count by their primary language; other languages read English. The
  // prefix makes exactly these locales (prefix.sh reads them from here).
  struct Case {
    const char* locale;
    const char* lang;
  };
  const Case cases[] = {
      {"de_AT.UTF-8", "de"}, {"de_CH.UTF-8", "de"}, {"ro_RO.UTF-8", "ro"}, {"es_MX.UTF-8", "es"},
      {"fr_CA.UTF-8", "fr"}, {"bg_BG.UTF-8", "bg"}, {"hi_IN.UTF-8", "hi"}, {"it_IT.UTF-8", "it"},
      {"pt_BR.UTF-8", "en"}, {"ru_RU.UTF-8", "en"}, {"zh_CN.UTF-8", "en"}, {"en_GB.UTF-8", "en"},
  };
  for (std::string_view lang : kLanguages)
    EXPECT_TRUE(std::ranges::any_of(cases, [&](const Case& c) { return c.lang == lang; })) << lang << " has no locale here";
  // Wine fixes a process's UI language from its Unix locale when the process starts, so each
  // probe starts from a Unix environment of its own; they all start first, as each start is
  // mostly waiting for Wine.
  std::vector<std::string> outs;
  for (const Case& c : cases)
    outs.push_back(startWithUnixLocale(c.locale, toolPath("lang_probe.exe"), {"BH_OUT=" + dir / (std::string(c.locale) + ".txt")}));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_FALSE(outs[i].empty()) << c.locale << ": the probe did not start";
    waitUnixLocaleRun(outs[i]);
    auto lines = readLines(outs[i]);
    ASSERT_GE(lines.size(), 2u) << c.locale;
    EXPECT_EQ(lines[0], c.lang) << c.locale << " (language id " << (lines.size() > 2 ? lines[2] : "") << ")";
    EXPECT_EQ(lines[1], message(c.lang, "t-open")) << c.locale;
  }
}

TEST(MessageBox, ShowsCaptionTextAndReturnsTheAnswer) {
  {
    BoxAnswerer yes(IDYES);
    EXPECT_EQ(box("Uninstall?\n\nReally.", 0x40024), IDYES);
    ASSERT_EQ(yes.boxes().size(), 1u);
    EXPECT_EQ(yes.boxes()[0].text, "Uninstall?\n\nReally.");
    EXPECT_TRUE(yes.boxes()[0].yesNo);
  }
  {
    // A text that cannot cross to UTF-16 whole is shown empty; the caption still is.
    BoxAnswerer ok(IDOK);
    EXPECT_EQ(box(std::string("bad\0text", 8), 0x10), IDOK);
    ASSERT_EQ(ok.boxes().size(), 1u);
    EXPECT_EQ(ok.boxes()[0].text, "");
  }
}

}  // namespace
}  // namespace bh::test
