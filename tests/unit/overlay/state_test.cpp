#include <gtest/gtest.h>

#include "base/base64.h"
#include "overlay/state.h"

namespace bh {
namespace {

std::vector<std::string> names(const ovState& st) {
  std::vector<std::string> out;
  for (const auto& p : st.P) out.push_back(p.N);
  return out;
}

TEST(OverlayLines, SpeakersAdminsAndBlankLines) {
  ovState st = ovLineState("r\nAlice\n!Bob\n\n  \nCarol");
  EXPECT_EQ(st.Pos, "r");
  EXPECT_EQ(st.St, "pill");
  EXPECT_EQ(names(st), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
  for (const auto& p : st.P) {
    EXPECT_TRUE(p.S);
    EXPECT_EQ(p.ID, "");
    EXPECT_EQ(p.Av, 0);
    EXPECT_EQ(p.H, ovHue(p.N));
  }
  EXPECT_FALSE(st.P[0].A);
  EXPECT_TRUE(st.P[1].A);

  EXPECT_EQ(ovLineState(" b \r\n x\r\n").Pos, " b \r") << "the position is not trimmed";
  EXPECT_EQ(names(ovLineState(" b \r\n x\r\n")), std::vector<std::string>{"x"});

  ovState bang = ovLineState("\n!");
  ASSERT_EQ(bang.P.size(), 1u);
  EXPECT_TRUE(bang.P[0].A);
  EXPECT_EQ(bang.P[0].N, "");

  ovState ten = ovLineState("\na\n\nb\nc\nd\ne\nf\ng\nh\ni\nj");
  EXPECT_EQ(names(ten), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));

  ovState empty = ovLineState("");
  EXPECT_EQ(empty.Pos, "");
  EXPECT_TRUE(empty.P.empty());
}

TEST(OverlayLines, HueAndTrim) {
  EXPECT_EQ(ovHue("abc"), 234);
  EXPECT_EQ(ovHue(""), 0);
  EXPECT_EQ(ovHue("\xff"), 0xFFFD % 360) << "invalid UTF-8 counts as U+FFFD";
  EXPECT_EQ(ovLineState("\n!abc").P[0].H, 234) << "hue of the name without its mark";

  std::string n22 = "abcdefghijklmnopqrstuv";
  EXPECT_EQ(ovTrim(n22), n22);
  EXPECT_EQ(ovTrim("  " + n22 + "w "), n22 + "\u2026");
  EXPECT_EQ(ovTrim(" \u00e9t\u00e9 "), "\u00e9t\u00e9");
  // Unicode white space, not only ASCII: no-break, ideographic and the U+2000 range.
  EXPECT_EQ(ovTrim("\u00a0\u3000Ana\u2003\u202f\u205f\n"), "Ana");
  EXPECT_EQ(ovTrim("\u200bAna\u200b"), "\u200bAna\u200b") << "a zero-width space is no white space";
  EXPECT_EQ(ovTrim("\u3000"), "");
  ovState spaced = ovLineState("\n\u00a0!Bo\u3000\n\u2002\u2002");
  EXPECT_EQ(names(spaced), std::vector<std::string>{"Bo"}) << "a line of white space is skipped";
  EXPECT_TRUE(spaced.P[0].A) << "the mark is read after trimming";
  // Code points, not bytes: 23 two-byte letters are cut after 22 of them.
  std::string wide;
  for (int i = 0; i < 23; ++i) wide += "\u00e9";
  EXPECT_EQ(ovTrim(wide), wide.substr(0, 44) + "\u2026");
}

TEST(OverlayJson, DecodesMembersWithoutRegardToCase) {
  auto st = ovJsonState(
      R"({"POS":"br","St":"card","ch":"Lobby","TOT":12,"now":"Talking","On":"online","extra":[1,2],)"
      R"("p":[{"ID":"7","N":"  Ann  ","a":true,"S":true,"ME":true,"h":200,"AV":3,"zz":"x"},{"n":"Ben"}]})");
  ASSERT_TRUE(st);
  EXPECT_EQ(st->Pos, "br");
  EXPECT_EQ(st->St, "card");
  EXPECT_EQ(st->Ch, "Lobby");
  EXPECT_EQ(st->Tot, 12);
  EXPECT_EQ(st->Now, "Talking");
  EXPECT_EQ(st->On, "online");
  ASSERT_EQ(st->P.size(), 2u);
  EXPECT_EQ(st->P[0], (ovP{"7", "  Ann  ", true, true, true, 200, 3}));
  EXPECT_EQ(st->P[1], (ovP{"", "Ben", false, false, false, 0, 0}));
}

TEST(OverlayJson, BadPayloadsAreRefused) {
  const char* bad[] = {
      R"({"tot":"3"})",          R"({"tot":1.5})",           R"({"tot":2.0})",  R"({"tot":1e2})",
      R"({"tot":9223372036854775808})", R"({"pos":1})",       R"({"p":{}})",     R"({"p":[1]})",
      R"({"p":[{"a":"yes"}]})",  R"({"p":[{"h":0.5}]})",    R"({"pos":"a")",   "[]",
      R"({"p":[{},{},{},{},{},{},{},{},{"s":1}]})",  // an error past the eighth entry still counts
      "x"};
  for (const char* payload : bad) EXPECT_FALSE(ovJsonState(payload)) << payload;

  auto big = ovJsonState(R"({"tot":-9223372036854775808,"pos":null})");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->Tot, INT64_MIN);
}

// Names that the page cut in the middle of a character, or sent as bytes that are not UTF-8:
// the one bad character becomes U+FFFD and the rest of the state stands.
TEST(OverlayJson, BrokenCharactersBecomeReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(Ann\ud83d)", "Ann\ufffd"},                       // a high surrogate at the end
      {R"(\ude00x)", "\ufffdx"},                           // a low surrogate alone
      {R"(\ud83d\ude00!)", "\U0001F600!"},                 // a pair is one character
      {R"(\uD83D\u0041)", "\ufffdA"},                     // a high one before an escape that is no low one
      {R"(\ud83d\ud83d\ude00)", "\ufffd\U0001F600"},      // a high one before a pair
      {R"(\ud83dx)", "\ufffdx"},                           // a high one before plain text
      {"A\xff" "B", "A\ufffdB"},                           // a byte that starts nothing
      {"Z\xe2\x82", "Z\ufffd"},                            // a sequence cut at the end of the string
      {"\xc0\xaf.", "\ufffd\ufffd."},                      // an overlong form
      {"\xe2\x82\xac \u00e9", "\u20ac \u00e9"},          // valid UTF-8 and escapes stay as they are
      {R"(\"\\\/\b\f\n\r\t\u0041)", "\"\\/\b\f\n\r\tA"},
  };
  for (const auto& [raw, name] : cases) {
    auto st = ovJsonState(R"({"st":"pill","p":[{"id":"1","n":")" + raw + R"(","s":true}],"ch":")" + raw + R"("})");
    ASSERT_TRUE(st) << raw;
    ASSERT_EQ(st->P.size(), 1u);
    EXPECT_EQ(st->P[0].N, name) << raw;
    EXPECT_EQ(st->Ch, name) << raw;
    EXPECT_TRUE(st->P[0].S);
  }
  auto key = ovJsonState(R"({"\u0070":[{"\u006E":"x"}]})");
  ASSERT_TRUE(key);
  ASSERT_EQ(key->P.size(), 1u);
  EXPECT_EQ(key->P[0].N, "x") << "member names are matched after their escapes";
}

// The grammar is still checked everywhere, also in members the overlay does not read.
TEST(OverlayJson, SyntaxErrorsAnywhereAreRefused) {
  const std::string bad[] = {
      R"({"n":"abc)",          "{\"n\":\"a\x01\"}",    R"({"n":"\x"})",     R"({"n":"\u12"})",
      R"({"n":"\u12G4"})",    R"({"a":1,})",             R"({"a" 1})",        R"({} x)",
      R"({"a":-})",            R"({"a":01})",             R"({"a":1.})",       R"({"a":.5})",
      R"({"a":1e})",           R"({"a":tru})",            R"({"a":nul})",      R"({"a":[1,]})",
      R"({"a":{"b":}})",       R"({"a":[1 2]})",          R"({'a':1})",
  };
  for (const auto& payload : bad) EXPECT_FALSE(ovJsonState(payload)) << payload;

  auto fine = ovJsonState(
      "\xEF\xBB\xBF" R"( { "x" : [ {"y":[-0, 1.5e-3, 1E+400, 123456789012345678901234567890]}, true, null ], )"
      R"("tot" : -0 } )");
  ASSERT_TRUE(fine) << "unread members may hold any JSON; a byte order mark may lead";
  EXPECT_EQ(fine->Tot, 0);

  std::string deep = std::string(60, '[') + std::string(60, ']');
  EXPECT_TRUE(ovJsonState(R"({"x":)" + deep + "}"));
  std::string deeper = std::string(70, '[') + std::string(70, ']');
  EXPECT_FALSE(ovJsonState(R"({"x":)" + deeper + "}")) << "nesting far past anything the overlay reads";
}

// As with any object decoder, the last of duplicate members counts, even after a wrong one.
TEST(OverlayJson, TheLastOfDuplicateMembersCounts) {
  auto st = ovJsonState(R"({"tot":"x","TOT":3,"ch":"a","ch":null,"p":[1],"p":[{"n":"b","n":"c"}]})");
  ASSERT_TRUE(st);
  EXPECT_EQ(st->Tot, 3);
  EXPECT_EQ(st->Ch, "");
  ASSERT_EQ(st->P.size(), 1u);
  EXPECT_EQ(st->P[0].N, "c");
  EXPECT_FALSE(ovJsonState(R"({"tot":3,"tot":"x"})"));
  auto none = ovJsonState(R"({"p":[{"n":"a"}],"p":null})");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->P.empty());
}

// A payload longer than the overlay could use is refused unread; one just within reads, however
// many members it holds.
TEST(OverlayJson, PayloadSizeLimit) {
  std::string many = R"({"st":"card")";
  for (int i = 0; many.size() < kMaxStateBytes - 40; ++i) many += R"(,"k)" + std::to_string(i) + R"(":0)";
  many += R"(,"p":[{"n":"last"}]})";
  ASSERT_LE(many.size(), kMaxStateBytes);
  auto st = ovJsonState(many);
  ASSERT_TRUE(st);
  ASSERT_EQ(st->P.size(), 1u);
  EXPECT_EQ(st->P[0].N, "last");
  many.insert(1, kMaxStateBytes - many.size() + 1, ' ');
  EXPECT_FALSE(ovJsonState(many));
}

TEST(OverlayJson, EmptyPayloadAndNineParticipants) {
  auto empty = ovJsonState("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, ovState{});

  std::string nine = R"({"p":[)";
  for (int i = 0; i < 9; ++i) nine += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + R"("})";
  nine += "]}";
  auto st = ovJsonState(nine);
  ASSERT_TRUE(st);
  ASSERT_EQ(st->P.size(), 8u);
  EXPECT_EQ(st->P[7].ID, "7");
}

TEST(OverlayAvatar, PayloadPieces) {
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "data";
  std::string b64 = base64Encode(png);
  auto m = ovParseAvatar("42|v3|data:image/png;base64," + b64);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, "42");
  EXPECT_EQ(m->ver, 3);
  EXPECT_EQ(m->bytes, png);

  // Line breaks inside the data are skipped; a piece without a comma is all data; a third "|" stays.
  auto broken = ovParseAvatar("a|x1y2|" + b64.substr(0, 8) + "\r\n" + b64.substr(8));
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->bytes, png);
  EXPECT_EQ(broken->ver, 12);
  EXPECT_EQ(ovParseAvatar("a||data:x," + base64Encode("p|q"))->bytes, "p|q");
  EXPECT_EQ(ovParseAvatar("a|none|Zg==")->ver, 0);
  EXPECT_EQ(ovParseAvatar("a|99999999999999999999|Zg==")->ver, INT64_MAX);

  const std::string ignored[] = {"42|3", "|3|" + b64, "42|3|data:x,@@@@", "42|3|Zg=", "nothing"};
  for (const auto& p : ignored) EXPECT_FALSE(ovParseAvatar(p)) << p;
}

TEST(OverlayAvatar, SizeCap) {
  EXPECT_TRUE(ovParseAvatar("a|1|" + base64Encode(std::string(kMaxPictureBytes, 'x'))));
  EXPECT_FALSE(ovParseAvatar("a|1|" + base64Encode(std::string(kMaxPictureBytes + 1, 'x'))));
}

TEST(OverlayNote, Pieces) {
  auto n = ovParseNote("\nTitle\nText\nmore");
  EXPECT_EQ(n.pos, "");
  EXPECT_EQ(n.title, "Title");
  EXPECT_EQ(n.text, "Text\nmore");
  auto b = ovParseNote("b");
  EXPECT_EQ(b.pos, "b");
  EXPECT_EQ(b.title, "");
  EXPECT_EQ(b.text, "");
  EXPECT_EQ(ovParseNote("r\nT").title, "T");
}

}  // namespace
}  // namespace bh
