// The language follows the user's UI language (under Wine: the environment's LANG), and the
// message box carries the product caption and the caller's text and answer.
#include <gtest/gtest.h>

#include "../support.h"
#include "base/messages.h"

namespace bh::test {
namespace {

TEST(Language, FollowsThePrimaryUiLanguage) {
  ScratchDir dir("lang");
  struct Case {
    const char* locale;
    const char* lang;
    const char* open;
  };
  const Case cases[] = {
      {"de_AT.UTF-8", "de", "Brenthollow öffnen"}, {"de_CH.UTF-8", "de", "Brenthollow öffnen"},
      {"ro_RO.UTF-8", "ro", "Deschide Brenthollow"}, {"es_MX.UTF-8", "es", "Abrir Brenthollow"},
      {"fr_CA.UTF-8", "fr", "Ouvrir Brenthollow"}, {"bg_BG.UTF-8", "bg", "Отвори Brenthollow"},
      {"hi_IN.UTF-8", "hi", "Brenthollow खोलें"},   {"it_IT.UTF-8", "it", "Apri Brenthollow"},
      {"pt_BR.UTF-8", "en", "Open Brenthollow"},   {"ru_RU.UTF-8", "en", "Open Brenthollow"},
      {"zh_CN.UTF-8", "en", "Open Brenthollow"},   {"en_GB.UTF-8", "en", "Open Brenthollow"},
  };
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
    EXPECT_EQ(lines[1], c.open) << c.locale;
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
