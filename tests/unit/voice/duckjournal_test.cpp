#include <gtest/gtest.h>

#include <bit>

#include "voice/duckjournal.h"

namespace bh {
namespace {

const std::vector<duckEntry> kSample = {
    // A real identifier: a device part, "|", the program's path with spaces, and "%b".
    {"{0.0.0.00000000}.{5f2c}|\\Device\\HarddiskVolume3\\Program Files (x86)\\Game\\game.exe%b{00000000-0000}",
     "game.exe", 0.8f, 0.8f * 0.7f, 1'750'000'000},
    {"music", "", 1.0f, 0.0f, 0, "4242.133000000000000000"},  // a name that could not be read; silenced by 100
    {"odd\nname\r\t%41", "m\xC3\xBCsik.exe", 0.1f, std::bit_cast<float>(1u), 42, "odd owner%"},  // the smallest level
};

TEST(DuckJournalFormat, RoundTripsEveryFieldExactly) {
  for (const auto& entries : {kSample, std::vector<duckEntry>{}}) {
    std::string text = duckJournalText(entries);
    auto back = parseDuckJournal(text);
    ASSERT_TRUE(back) << text;
    ASSERT_EQ(*back, entries);
    for (std::size_t i = 0; i < entries.size(); ++i)  // the same bits, not merely a near value
      EXPECT_EQ(std::bit_cast<std::uint32_t>((*back)[i].set), std::bit_cast<std::uint32_t>(entries[i].set));
  }
  // One line per entry between the header and the closing line.
  std::string text = duckJournalText(kSample);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

TEST(DuckJournalFormat, AnyCutOrChangeRejectsTheWholeJournal) {
  std::string text = duckJournalText(kSample);
  // Cut short anywhere: a write torn by a crash never passes for a shorter journal.
  for (std::size_t n = 0; n < text.size(); ++n) EXPECT_FALSE(parseDuckJournal(text.substr(0, n))) << n;
  // One byte changed anywhere: a level, a time, a name or the count.
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string bad = text;
    bad[i] = bad[i] == '1' ? '2' : '1';
    EXPECT_FALSE(parseDuckJournal(bad)) << i;
  }
  EXPECT_FALSE(parseDuckJournal(text + text));
  EXPECT_FALSE(parseDuckJournal(text + "x\n"));
}

// Lines that are each well formed in shape but not a valid entry, with a correct closing line:
// the checksum does not vouch for meaning.
TEST(DuckJournalFormat, EntriesOutsideTheirRangesAreRefused) {
  std::string good = duckJournalText({{"id", "a.exe", 0.5f, 0.25f, 7}});
  std::string header = good.substr(0, good.find('\n') + 1);
  auto withLine = [&](const std::string& line) {
    // Reuse the writer for the closing line by writing a journal of a placeholder, then swapping
    // the line in and sealing it again is what an attacker could do; here the seal is recomputed.
    std::string body = header + line + "\n";
    std::uint32_t h = 2166136261u;
    for (unsigned char c : body) h = (h ^ c) * 16777619u;
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", h);
    return body + "end 1 " + sum + "\n";
  };
  EXPECT_TRUE(parseDuckJournal(withLine("3f000000 3e800000 7 a.exe id")));  // the sealing above is right
  EXPECT_EQ(parseDuckJournal(withLine("3f000000 3e800000 7 a.exe id 12.34%20")).value().at(0).owner, "12.34 ");
  for (const char* line : {
           "3f800001 3e800000 7 a.exe id",   // above 1.0
           "bf000000 3e800000 7 a.exe id",   // negative
           "7fc00000 3e800000 7 a.exe id",   // NaN
           "3F000000 3e800000 7 a.exe id",   // upper-case digits are not what is written
           "3f00000 3e800000 7 a.exe id",    // seven digits
           "3f000000 3e800000 -7 a.exe id",  // a time before 1970
           "3f000000 3e800000 7 a.exe ",     // no identifier
           "3f000000 3e800000 7 a.exe id%4", // a cut escape
           "3f000000 3e800000 7 a.exe id ",  // an owner field, empty: an empty one is left out
           "3f000000 3e800000 7 a.exe id 1%", // a cut escape in the owner
           "3f000000 3e800000 7 a.exe id 1.2 x",  // seven fields
           "3f000000 3e800000 7 a.exe",      // four
       })
    EXPECT_FALSE(parseDuckJournal(withLine(line))) << line;
}

// The journal stays on a local disk: a profile folder on a share may be away just when a level
// must come back.
TEST(DuckJournalPlace, TheFirstFolderNotOnAShare) {
  auto onShare = [](const std::string& f) { return f.starts_with("\\\\"); };
  EXPECT_EQ(duckJournalFolder({"C:\\Users\\a\\AppData\\Local\\B", "C:\\Temp\\B"}, onShare),
            "C:\\Users\\a\\AppData\\Local\\B");
  EXPECT_EQ(duckJournalFolder({"\\\\srv\\home\\a\\B", "C:\\Temp\\B"}, onShare), "C:\\Temp\\B");
  EXPECT_EQ(duckJournalFolder({"\\\\srv\\home\\a\\B", ""}, onShare), "\\\\srv\\home\\a\\B");
  EXPECT_EQ(duckJournalFolder({"\\\\srv\\a", "\\\\srv\\b"}, onShare), "\\\\srv\\a");
}

// Copies of the program agree on the lock's name however the path's letters are cased; another
// journal has another lock.
TEST(DuckJournalPlace, OneLockNamePerJournalFile) {
  EXPECT_EQ(duckJournalKey("C:\\Users\\A\\x.txt"), duckJournalKey("c:\\users\\a\\X.TXT"));
  EXPECT_NE(duckJournalKey("C:\\Users\\A\\x.txt"), duckJournalKey("C:\\Users\\B\\x.txt"));
  EXPECT_EQ(duckJournalKey("x").size(), 8u);
}

// What the uninstall notice names from the entries the last replay kept: each program once,
// however its name is cased, in the journal's order; an entry without a name adds nothing.
TEST(DuckProgramsLeft, EachProgramOnceInTheJournalsOrder) {
  auto entry = [](std::string id, std::string exe) { return duckEntry{std::move(id), std::move(exe), 0.8f, 0.4f, 1}; };
  const struct {
    const char* what;
    std::vector<duckEntry> entries;
    std::vector<std::string> named;
  } cases[] = {
      {"nothing left", {}, {}},
      {"one", {entry("g", "game.exe")}, {"game.exe"}},
      {"two sessions of one program (two devices, or two copies of it)",
       {entry("g1", "game.exe"), entry("g2", "game.exe")}, {"game.exe"}},
      {"the same program written in another case", {entry("g1", "Game.exe"), entry("g2", "GAME.EXE")}, {"Game.exe"}},
      {"order kept, not sorted", {entry("z", "zeta.exe"), entry("a", "alpha.exe"), entry("z2", "zeta.exe")},
       {"zeta.exe", "alpha.exe"}},
      {"a name that could not be read", {entry("m", ""), entry("g", "game.exe")}, {"game.exe"}},
      {"names beyond ASCII are kept as written", {entry("m", "m\xC3\xBCsik.exe")}, {"m\xC3\xBCsik.exe"}},
  };
  for (const auto& c : cases) EXPECT_EQ(duckProgramsLeft(c.entries), c.named) << c.what;
}

}  // namespace
}  // namespace bh
