/*
 * Checks the program's text table against its key and language lists, some texts character by
 * character, and the choice of language from a Windows language id. The checks work as a chain:
 * langFromId yields a language code, and message takes that code with a key. An unknown language
 * gives an empty text from message, while langFromId answers an id it does not map with "en".
 */
#include "base/messages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace bh {
namespace {

TEST(Messages, EveryKeyInEveryLanguage) {
  for (auto lang : kLanguages)
    for (auto key : kMessageKeys) EXPECT_FALSE(message(lang, key).empty()) << lang << " " << key;
  // A text under a key or language the lists leave out would escape the check above.
  for (const MessageText& t : messageTable()) {
    EXPECT_NE(std::ranges::find(kLanguages, t.lang), kLanguages.end()) << t.lang << " " << t.key;
    EXPECT_NE(std::ranges::find(kMessageKeys, t.key), kMessageKeys.end()) << t.lang << " " << t.key;
  }
  // The checks above show that each pair has a text and each row is listed. The exact product then
  // leaves no room for a second row with the same language and key.
  EXPECT_EQ(messageTable().size(), kLanguages.size() * kMessageKeys.size());
  EXPECT_EQ(message("xx", "tray"), "");
  EXPECT_EQ(message("en", "nope"), "");
}

TEST(Messages, TextsByteForByte) {
  // Typographic apostrophes, non-breaking details and final blanks matter.
  EXPECT_EQ(message("en", "fail"), "The app could not be installed in your apps folder:\n\n");
  // The apostrophes are U+2019; a plain ' would look nearly the same in an editor but fail here.
  EXPECT_EQ(message("fr", "fail"), "L\u2019application n\u2019a pas pu \u00eatre install\u00e9e dans votre dossier d\u2019applications :\n\n");
  EXPECT_EQ(message("it", "nobrowser"),
            "Brenthollow ha bisogno di Microsoft Edge o Google Chrome su questo computer.\n\nInstallane uno e riavvia l\u2019app.");
  EXPECT_EQ(message("es", "ask"),
            "\u00bfDesinstalar Brenthollow de este ordenador?\n\nSe borrar\u00e1n los servidores guardados y los ajustes de la aplicaci\u00f3n.");
  EXPECT_EQ(message("en", "tray"),
            "Still running here, next to the clock. Anyone can call you and you get your messages. Quit from the icon menu (right-click).");
  EXPECT_EQ(message("ro", "t-quit"), "Ie\u0219i din Brenthollow");
  EXPECT_EQ(message("hi", "done"), "Brenthollow \u0905\u0928\u0907\u0902\u0938\u094d\u091f\u0949\u0932 \u0939\u094b \u0917\u092f\u093e\u0964");
}

TEST(Messages, LanguageFromThePrimaryLanguageOnly) {
  struct Case {
    uint16_t id;
    const char* lang;
  };
  // The low ten bits of an id are the primary language, the rest the regional variant. So 0x080A &
  // 0x3FF = 0x0A gives Spanish for any region, and 0xFC07 & 0x3FF = 0x07 is still German.
  const Case cases[] = {
      {0x0818, "ro"}, {0x0418, "ro"}, {0x080A, "es"}, {0x0C0C, "fr"}, {0x0807, "de"}, {0x0C07, "de"}, {0x0402, "bg"},
      {0x0410, "it"}, {0x0439, "hi"}, {0x0416, "en"}, {0x0816, "en"}, {0x0419, "en"}, {0x0804, "en"}, {0x0409, "en"},
      {0x0809, "en"}, {0x0C09, "en"}, {0x0000, "en"}, {0xFC07, "de"},
  };
  for (const auto& c : cases) EXPECT_EQ(langFromId(c.id), c.lang) << std::hex << c.id;
}

}  // namespace
}  // namespace bh
