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
