/*
 * Checks what ovRender draws for the note and for the styles pill, card, mini and spot, and how
 * large it reports the result to be. The render helper runs one pass on a Recorder and returns the
 * recorded calls with the extent; tests then compare positions, sizes, colours and counts. Since
 * Recorder's text widths follow a simple formula, expected boxes can be worked out by hand. Later
 * tests compare whole passes with each other, drawing against measuring and one scale against
 * another, and hold the bars painted into pixels against those drawn on the canvas. The last ones
 * cover colours, initials, upper-casing and fitting geometry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "overlay/render.h"
#include "overlay/unicode.h"
#include "recording.h"

namespace bh {
namespace {
using test::Op;
using test::Recorder;
using namespace ovPalette;

struct Pass {
  Recorder rec;
  float width = 0, height = 0;
};

Pass render(const ovState& st, float k = 1, bool note = false, const ovAvatars& av = {}, bool measureOnly = false) {
  Pass r;
  // The canvas pointer refers to the recorder inside r, so the calls land in the object that is
  // returned. The extent is read from d only after ovRender has filled it in.
  ovDraw d{&r.rec, k, measureOnly};
  ovRender(d, note, av, st, "Title", "Some text");
  r.width = d.width;
  r.height = d.height;
  return r;
}

// Differs from silent in the fourth value, which is true here, and can carry an id and the admin
// mark.
ovP speaker(std::string n, bool admin = false, std::string id = "") { return ovP{id, n, admin, true, false, 30, 0}; }
ovP silent(std::string n) { return ovP{"", n, false, false, false, 30, 0}; }

bool isShadow(const Op& o) {
  // A shadow is recognised by its look: a black rounded fill with one of four faint alphas, one
  // for each layer. Other fills must not use these colours, or they would be taken for shadows.
  uint32_t a = o.c >> 24;
  return o.kind == "fillRound" && (o.c & 0xFFFFFF) == 0 && (a == 26 || a == 16 || a == 9 || a == 4);
}

// The panels and chips: rounded fills in the panel colour (or its dimmed form), shadows left out.
std::vector<Op> panels(const Recorder& rec) {
  std::vector<Op> out;
  for (const auto& o : rec.of("fillRound"))
    if (o.c == panel || o.c == withA(panel, 0xCD)) out.push_back(o);
  return out;
}

// An entry that does not speak yields no pill, so the state is as empty as one without entries:
// zero width and height, and no panel drawn.
TEST(OverlayRender, NothingToShowHasNoExtent) {
  ovState st{.St = "pill", .P = {silent("a")}};
  Pass r = render(st);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.height, 0);
  EXPECT_TRUE(panels(r.rec).empty());
  for (const char* style : {"card", "mini", "spot"}) EXPECT_EQ(render(ovState{.St = style}).width, 0) << style;
}

TEST(OverlayRender, NoteAlone) {
  // Two scales show that the extent and the text box both grow with k: 360 x 82 at 1 becomes 540 x
  // 123 at 1.5.
  for (float k : {1.0f, 1.5f}) {
    Pass r = render(ovState{}, k, true);
    EXPECT_FLOAT_EQ(r.width, 360 * k);
    EXPECT_FLOAT_EQ(r.height, 82 * k);
    ASSERT_EQ(r.rec.texts("QX").size(), 1u);
    EXPECT_EQ(r.rec.texts("Title")[0].v, (std::vector<float>{68 * k, 19 * k, 270 * k, 24 * k, 14 * k}));
    EXPECT_FALSE(r.rec.texts("Some text")[0].bold);
  }
}

TEST(OverlayRender, PillWidthIsCappedAndPillsStack) {
  std::string longName(40, 'w');
  ovState st{.St = "pill", .P = {speaker(longName), silent("quiet"), speaker("Al", true)}};
  Pass r = render(st, 1, true);
  auto p = panels(r.rec);
  ASSERT_EQ(p.size(), 3u);  // the note, then one pill per speaker
  // Forty letters at size 13.5 measure 270, too wide for a pill. The pill stops at 270 and its
  // name box at 214, which leaves the same 56 for the rest as the short pill below has.
  EXPECT_EQ(p[1].v, (std::vector<float>{10, 80, 270, 32, 16}));
  // The next pill starts 38 further down: 32 of height and a gap of 6.
  EXPECT_EQ(p[2].v, (std::vector<float>{10, 118, 13.5f + 56, 32, 16}));
  EXPECT_EQ(r.rec.texts(longName)[0].v, (std::vector<float>{44, 80, 214, 32, 13.5f}));
  EXPECT_EQ(r.rec.texts("Al")[0].v[2], Recorder::widthOf("Al", 13.5f)) << "a short name's box holds all of it";
  auto strokes = r.rec.of("strokeRound");
  EXPECT_EQ(strokes[1].c, withA(speaking, 0xC8));
  EXPECT_EQ(strokes[2].c, withA(accent, 0xC8));
  // Three bars per pill, the first at the right end of its pill.
  auto bars = r.rec.of("fillRound");
  // The admin's pill uses the accent colour, so this filter keeps the three bars of the first pill
  // only.
  std::erase_if(bars, [](const Op& o) { return o.c != speaking; });
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_FLOAT_EQ(bars[0].v[0], 10 + 270 - 22);
  EXPECT_FLOAT_EQ(bars[1].v[0], 10 + 270 - 22 + 4.6f);
  EXPECT_FLOAT_EQ(r.width, 360) << "the note is wider";
  EXPECT_FLOAT_EQ(r.height, 118 + 32 + 10);
  Pass alone = render(st);
  EXPECT_FLOAT_EQ(alone.width, 290);
  // Without the note the first pill moves up to 10. Two pills then need 10 + 38 + 32 + 10 = 90.
  EXPECT_FLOAT_EQ(alone.height, 10 + 38 + 32 + 10);
  EXPECT_TRUE(r.rec.texts("quiet").empty());
}

TEST(OverlayRender, CardShowsSixRowsAndTheChannelTotal) {
  ovState st{.St = "card", .Ch = "Lobby", .Tot = 12, .On = "online"};
  // Speakers and silent members alternate, so the first six rows hold three of each. The seventh,
  // p6, speaks and is still left out: the order of the list decides.
  for (int i = 0; i < 8; ++i) st.P.push_back(i % 2 ? silent("s" + std::to_string(i)) : speaker("p" + std::to_string(i)));
  st.P[2].A = true;
  Pass r = render(st);
  EXPECT_EQ(panels(r.rec)[0].v, (std::vector<float>{10, 10, 300, 46 * 6 + 66, 16}));
  // The number comes from the state's total of 12, not from the 8 entries or the 6 rows.
  EXPECT_EQ(r.rec.texts("12 online").size(), 1u);
  EXPECT_EQ(r.rec.texts("Lobby").size(), 1u);
  EXPECT_EQ(r.rec.of("fillCircle").size(), 6u) << "six initials discs";
  EXPECT_EQ(r.rec.of("ring").size(), 3u) << "rings for the three speakers among the six";
  EXPECT_EQ(r.rec.of("arc").size(), 3u) << "microphones for the three silent ones";
  EXPECT_TRUE(r.rec.texts("p6").empty());
  EXPECT_TRUE(r.rec.texts("s7").empty());
  ASSERT_EQ(r.rec.texts("ADMIN").size(), 1u);
  // The tag follows the name of row 2 (top 58 + 92 below the panel's top).
  float nw = Recorder::widthOf("p2", 13.5f);
  // Each row is 46 high, so row 2 starts 92 below the first. The name measures 13.5, which puts
  // the tag at x = 10 + 56 + 13.5 + 8 = 87.5.
  EXPECT_EQ(r.rec.texts("ADMIN")[0].v, (std::vector<float>{10 + 56 + nw + 8, 10 + 58 + 92 + 20 - 8, 44, 16, 8.6f}));
  EXPECT_EQ(r.rec.texts("s1")[0].c, idle);
  EXPECT_EQ(r.rec.texts("p0")[0].c, primary);
  EXPECT_FLOAT_EQ(r.width, 320);
  EXPECT_FLOAT_EQ(r.height, 10 + 342 + 10);
}

// Silent members still get rows and crossed-out microphones, one arc and one line each. Rings and
// the highlight fill belong to speakers, so neither may appear.
TEST(OverlayRender, CardWithNobodySpeaking) {
  ovState st{.St = "card", .Tot = 0, .On = "on", .P = {silent("a"), silent("b")}};
  Pass r = render(st);
  EXPECT_TRUE(r.rec.of("ring").empty());
  EXPECT_EQ(r.rec.of("arc").size(), 2u);
  EXPECT_EQ(r.rec.of("line").size(), 2u);
  EXPECT_EQ(r.rec.texts("0 on").size(), 1u);
  for (const auto& o : r.rec.of("fillRound")) EXPECT_NE(o.c, highlight);
}

TEST(OverlayRender, SpotFeaturesTheAdminWithChipsForTheOthers) {
  // Bob comes last in the list but is the admin, so he is featured ahead of Ann. Zed is silent and
  // gets no chip; he is counted in the "+3 online", which is the total of 5 less the 2 speakers.
  ovState st{.St = "spot", .Ch = "Lobby", .Tot = 5, .Now = "Talking", .On = "online",
             .P = {speaker("Ann"), silent("Zed"), speaker("Bob", true)}};
  Pass r = render(st);
  ASSERT_EQ(r.rec.texts("Bob").size(), 1u);
  EXPECT_EQ(r.rec.texts("Bob")[0].v[4], 17) << "the featured name";
  EXPECT_EQ(r.rec.texts("ADMIN")[0].v[0], 10 + 88 + Recorder::widthOf("Bob", 17));
  EXPECT_EQ(r.rec.texts("Talking  \u00b7  Lobby").size(), 1u);
  auto p = panels(r.rec);
  ASSERT_EQ(p.size(), 3u);  // the panel, Ann's chip, the more-members chip
  // Three letters at size 12 measure 18, so Ann's chip is 66 wide and the next one starts 8 after
  // it, at 84.
  float annW = 48 + Recorder::widthOf("Ann", 12);
  EXPECT_EQ(p[1].v, (std::vector<float>{10, 94, annW, 28, 14}));
  ASSERT_EQ(r.rec.texts("+3 online").size(), 1u);
  float moreW = 30 + Recorder::widthOf("+3 online", 11.5f);
  EXPECT_EQ(p[2].v, (std::vector<float>{10 + annW + 8, 94, moreW, 28, 14}));
  EXPECT_EQ(p[2].c, withA(panel, 0xCD));
  EXPECT_EQ(r.rec.of("strokeRound")[0].c, withA(accent, 0x96));
  EXPECT_FLOAT_EQ(r.width, 10 + 330 + 10);
  EXPECT_FLOAT_EQ(r.height, 94 + 28 + 10);

  // Without a channel name the separator must go as well, leaving the bare word.
  st.Ch = "";
  EXPECT_EQ(render(st).rec.texts("Talking").size(), 1u);
}

TEST(OverlayRender, SpotLeavesOutChipsThatDoNotFit) {
  std::string a20(20, 'a'), b20(20, 'b');  // chips of 48 + 60 = 168: one fits in the 330 of the row
  // After the first chip the second would end at 168 + 8 + 168 = 344, past the 330 of the row. The
  // chip for "y", 54 wide, would still fit at 176, but the row ends with the first chip that does
  // not. All four members speak, so nobody remains for a "+0" chip.
  ovState st{.St = "spot", .Tot = 4, .On = "here",
             .P = {speaker("F", false, "f"), speaker(a20), speaker(b20), speaker("y")}};
  Pass r = render(st);
  EXPECT_EQ(r.rec.texts(a20).size(), 1u);
  EXPECT_TRUE(r.rec.texts(b20).empty());
  EXPECT_TRUE(r.rec.texts("y").empty()) << "later speakers are not tried once one does not fit";
  EXPECT_TRUE(r.rec.texts("+0 here").empty());

  // The more-members chip: drawn when it fits, left out when it would pass the edge.
  st.Tot = 9;
  // 9 less the 4 speakers gives 5: speakers whose chips were left out are not counted again.
  EXPECT_EQ(render(st).rec.texts("+5 here").size(), 1u);
  // "+5 " and forty letters measure 247.25, so the chip would be 277.25 wide and cannot fit behind
  // the first.
  st.On = std::string(40, 'o');
  EXPECT_TRUE(render(st).rec.texts("+5 " + st.On).empty());
  // Without a word after the count there is no more-members chip.
  st.On = "";
  EXPECT_TRUE(render(st).rec.texts("+5 ").empty());
}

TEST(OverlayRender, SpotSkipsTheFeaturedOnlyWhenIdAndNameMatch) {
  // The third entry equals the featured one in id and name and is skipped. The second shares just
  // the name, so it keeps its chip.
  ovState st{.St = "spot", .P = {speaker("Ann", false, "1"), speaker("Ann", false, "2"), speaker("Ann", false, "1")}};
  Pass r = render(st);
  EXPECT_EQ(r.rec.texts("Ann").size(), 2u) << "the featured one and the chip of id 2";
}

TEST(OverlayRender, MiniBubblesAre42Apart) {
  ovState st{.St = "mini"};
  for (int i = 0; i < 7; ++i) st.P.push_back(speaker("n" + std::to_string(i), i == 1));
  Pass r = render(st);
  auto rings = r.rec.of("ring");
  ASSERT_EQ(rings.size(), 6u) << "the first six of seven speakers";
  // Value 1 of a ring is its centre's y, so the bubbles run from 30 down to 240.
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(rings[i].v[1], 30 + 42 * i);
  EXPECT_EQ(rings[1].c, accent);
  auto names = r.rec.texts("n0");
  ASSERT_EQ(names.size(), 5u) << "four outline strokes and the name";
  // The outline copies have to come before the name, since later drawing covers earlier.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(names[i].c, miniOutline);
  EXPECT_EQ(names[4].c, speaking);
  EXPECT_EQ(names[4].v[0], 52);
  // The name is 14.5 wide, which makes the total 86.5.
  EXPECT_FLOAT_EQ(r.width, 10 + 42 + Recorder::widthOf("n0", 14.5f) + 10 + 10);
  EXPECT_FLOAT_EQ(r.height, 10 + 5 * 42 + 40 + 10);
}

TEST(OverlayRender, AvatarPictureOnlyWhenAskedFor) {
  int pic = 0;
  // The deleter does nothing because pic lives on the stack; the test needs its address and never
  // reads a picture through it.
  ovAvatars av{{"1", {1, ovPic(&pic, [](const void*) {})}}};
  // A picture needs both an entry in av under the member's id and a last value of 1. The first
  // member has both, the second lacks the value and the third the entry, so those two fall back to
  // a disc with initials.
  ovState st{.St = "pill", .P = {ovP{"1", "a", false, true, false, 0, 1}, ovP{"1", "b", false, true, false, 0, 0},
                                 ovP{"2", "c", false, true, false, 0, 1}}};
  Pass r = render(st, 1, false, av);
  auto images = r.rec.of("image");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].pic, &pic);
  EXPECT_EQ(images[0].v, (std::vector<float>{15, 15, 22, 22}));
  EXPECT_EQ(r.rec.of("fillCircle").size(), 2u);
  EXPECT_EQ(r.rec.texts("B")[0].v[4], 0.72f * 11);
}

// One state for each style, the empty one included, with more speakers than fit, one admin and one
// silent member, so that caps and special cases are all exercised by the tests that loop over it.
std::vector<ovState> everyStyle() {
  std::vector<ovState> out;
  for (const char* style : {"pill", "card", "mini", "spot", ""}) {
    ovState st{.St = style, .Ch = "Lobby", .Tot = 11, .Now = "Now", .On = "online"};
    for (int i = 0; i < 8; ++i) st.P.push_back(speaker("Speaker " + std::to_string(i), i == 3, std::to_string(i)));
    st.P[5].S = false;
    out.push_back(st);
  }
  return out;
}

TEST(OverlayRender, BothPassesAgreeOnTheExtent) {
  for (const auto& st : everyStyle())
    for (bool note : {false, true})
      for (float k : {1.0f, 1.25f, 1.5f}) {
        Pass draw = render(st, k, note);
        Pass measure = render(st, k, note, {}, true);
        EXPECT_GT(draw.width, 0);
        // The extents must be equal to the last bit, not merely close, as both passes should go
        // through the same arithmetic.
        EXPECT_EQ(measure.width, draw.width) << st.St << " " << k;
        EXPECT_EQ(measure.height, draw.height) << st.St << " " << k;
        // With measureOnly set nothing may reach the canvas except text measuring.
        for (const auto& o : measure.rec.ops) EXPECT_EQ(o.kind, "measure");
      }
}

TEST(OverlayRender, LengthsScaleButShadowOffsetsDoNot) {
  for (const auto& st : everyStyle()) {
    Pass a = render(st, 1, true), b = render(st, 1.5f, true);
    // Operations are compared by index, so both scales must yield the same sequence. The check
    // ends the test before the loop could run past the shorter list.
    ASSERT_EQ(a.rec.ops.size(), b.rec.ops.size());
    EXPECT_FLOAT_EQ(b.width, 1.5f * a.width);
    EXPECT_FLOAT_EQ(b.height, 1.5f * a.height);
    int shadows = 0;
    for (std::size_t i = 0; i < a.rec.ops.size(); ++i) {
      const Op &x = a.rec.ops[i], &y = b.rec.ops[i];
      ASSERT_EQ(x.kind, y.kind);
      std::vector<float> want = x.v, got = y.v;
      if (isShadow(x)) {
        // Layer d = 1.6, 3.2, 4.8, 6.4 pixels around the panel at every scale.
        float d = 1.6f * float(++shadows % 4 ? shadows % 4 : 4);
        // Takes the fixed part of the shadow off again: layer d reaches d pixels out on each side
        // and sits 2 pixels lower. A panel at 10 has its first layer at x = 8.4 and y = 10.4, and
        // both come back to 10, which can then be scaled by 1.5. The layer is found by counting,
        // so shadows must come in groups of four from the smallest d to the largest.
        want = {x.v[0] + d, x.v[1] + d - 2, x.v[2] - 2 * d, x.v[3] - 2 * d, x.v[4] - d};
        got = {y.v[0] + d, y.v[1] + d - 2, y.v[2] - 2 * d, y.v[3] - 2 * d, y.v[4] - d};
      }
      // The first five values of an arc are its stroke width and box.
      std::size_t n = x.kind == "arc" ? 5 : want.size();  // arc angles do not scale
      for (std::size_t j = 0; j < n; ++j)
        EXPECT_NEAR(got[j], 1.5f * want[j], 1e-3f) << st.St << " op " << i << " " << x.kind << " value " << j;
    }
    EXPECT_GT(shadows, 0);
  }
}

TEST(OverlayRender, BarsMoveWithTheFrame) {
  ovState st{.St = "pill", .P = {speaker("a")}};
  Recorder r1, r2;
  // The two passes differ in the last value alone, the frame number: 0 and 5.
  ovDraw d1{&r1, 1, false, 0, 0, 0}, d2{&r2, 1, false, 0, 0, 5};
  ovRender(d1, false, {}, st, "", "");
  ovRender(d2, false, {}, st, "", "");
  // Returns the height of the first bar, or -1 when there is none, which no expected height can
  // match.
  auto heightOf = [](const Recorder& r) {
    for (const auto& o : r.of("fillRound"))
      if (o.c == speaking) return o.v[3];
    return -1.0f;
  };
  EXPECT_FLOAT_EQ(heightOf(r1), float((0.65 * std::fabs(std::sin(0.0)) + 0.35) * 11));
  // sin(2.75) is about 0.38, so the height is about 6.58, against 0.35 * 11 = 3.85 at frame 0.
  EXPECT_FLOAT_EQ(heightOf(r2), float((0.65 * std::fabs(std::sin(5 * 0.55)) + 0.35) * 11));
}

// The bars drawn into pixels stand where the canvas form draws them: solid inside each capsule,
// anti-aliased at its edge, over what was there (premultiplied source-over), and never outside
// the area an animation frame puts back, at any frame and scale; cut at the picture's edges.
TEST(OverlayRender, BarsPaintedIntoPixels) {
  const uint32_t under = 0x80402010;  // half-transparent, premultiplied
  for (float k : {1.0f, 1.5f, 2.0f})
    for (int64_t frame : {0, 1, 7, 40}) {
      // The fractional 20.3 keeps bar edges off the pixel grid, so that partly covered pixels
      // occur.
      ovBars b{4, 0xFF2EE59D, 1, 20.3f * k, 30 * k, 14 * k};
      const int32_t w = int32_t(80 * k), h = int32_t(60 * k);
      std::vector<uint32_t> px(std::size_t(w) * std::size_t(h), under);
      ovPaintBars(px.data(), w, h, b, frame, k);
      Recorder rec;
      ovDrawBars(rec, b, frame, k);
      auto bars = rec.of("fillRound");
      ASSERT_EQ(bars.size(), 4u);
      ovPixelRect area = ovBarsArea(b, k);
      // The area is half open: x0 and y0 belong to it, x1 and y1 do not. A painted pixel outside
      // it would stay behind when an animation frame restores just the area.
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          uint32_t p = px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
          bool inArea = x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1;
          if (!inArea) ASSERT_EQ(p, under) << "outside the bars' area at " << x << "," << y << " k " << k;
        }
      for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& o = bars[i];
        float bx = o.v[0], by = o.v[1], bw = o.v[2], bh = o.v[3];
        // Casting to an index cuts the fraction off and so finds the pixel containing the point.
        // It needs coordinates that are not negative, which holds here as the bars start well
        // inside the picture.
        auto at = [&](float x, float y) { return px[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
        EXPECT_EQ(at(bx + bw / 2, by + bh / 2), 0xFF2EE59Du) << "solid in the middle, k " << k;
        EXPECT_EQ(at(bx + bw / 2, by + bh / 2 + bh / 2 - bw / 2), 0xFF2EE59Du) << "and at the centre of its end";
        // Only the first bar is tested on its left, since the others have a neighbour there.
        if (i == 0) EXPECT_EQ(at(bx - 1.2f, by + bh / 2), under) << "untouched a pixel beside the first";
        EXPECT_EQ(at(bx + bw / 2, by - 1.2f), under) << "and a pixel above it";
        // The corner of the bar's box lies outside its rounded end: little of it is covered.
        uint32_t corner = at(bx, by), a = corner >> 24;
        // An opaque colour covering half a pixel over alpha 0x80 gives about 191.5, just below
        // 0xC0. The limit therefore stands for at most half coverage.
        EXPECT_LT(a, 0xC0u) << std::hex << corner;
        EXPECT_GE(a, 0x80u) << "never less than what was under it";
      }
      // A pixel half covered: the colour weighed against what was under it, premultiplied.
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          uint32_t p = px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
          uint32_t a = p >> 24;
          // In premultiplied form no colour channel can exceed its alpha, so a larger value would
          // reveal a wrong blend.
          for (int shift : {0, 8, 16}) ASSERT_LE((p >> shift) & 0xFF, a) << "premultiplied at " << x << "," << y;
        }
    }
  // Bars reaching past the picture's edges are cut there.
  ovBars edge{3, 0xFFFF4D55, 0, -3, 2, 30};
  std::vector<uint32_t> small(10 * 8, 0);
  ovPaintBars(small.data(), 10, 8, edge, 2, 1.5f);
  // Column 0 of row 1 must be solid although the bars begin left of the picture: the part outside
  // is cut off, not moved in.
  EXPECT_EQ(small[1 * 10 + 0], 0xFFFF4D55u);
}

TEST(OverlayGlyphs, HslInitialsItoa) {
  auto colour = [](int64_t h) {
    // At saturation 0.7 and lightness 0.5 the channels lie between 0.15 and 0.85, which gives 0x26
    // and 0xD9. Hues wrap around, so 360 equals 0 and -120 equals 240.
    auto [r, g, b] = hsl(h, 0.7, 0.5);
    return argb(r, g, b);
  };
  EXPECT_EQ(colour(0), 0xFFD92626u);
  EXPECT_EQ(colour(120), 0xFF26D926u);
  EXPECT_EQ(colour(240), 0xFF2626D9u);
  EXPECT_EQ(colour(360), colour(0));
  EXPECT_EQ(colour(-120), colour(240));
  EXPECT_EQ(colour(60), 0xFFD9D926u);

  // Two or more words give the first letter of the first two, a single word its first two letters,
  // and blank text a question mark. Letters are counted as code points, so a four-byte emoji is
  // one of them. The no-break and ideographic spaces separate words too.
  const std::pair<const char*, const char*> names[] = {
      {"ana maria", "AM"}, {"bob", "BO"}, {"x", "X"}, {"", "?"}, {"  \t ", "?"}, {" jo  ann lee ", "JA"},
      {"\u00e9mile", "\u00c9M"}, {"\u0434\u0438\u043c\u0430", "\u0414\u0418"}, {"\u00df", "\u00df"},
      {"a\u00a0b", "AB"}, {"\xf0\x9f\x98\x80x", "\xf0\x9f\x98\x80X"}, {"\u01b0ng", "\u01afN"},
      {"\u3000\u1ea1n \u2003b\u0103", "\u1ea0B"}};
  for (const auto& [in, out] : names) EXPECT_EQ(initials(in), out) << in;

  EXPECT_EQ(itoa(0), "0");
  EXPECT_EQ(itoa(12), "12");
  // A negative number gives an empty string rather than a minus sign.
  EXPECT_EQ(itoa(-1), "");
}

// The simple upper-case mapping across scripts, planes and the kinds of runs in its table.
TEST(OverlayGlyphs, UpperCaseMapping) {
  // The mapping is one code point to one, so U+00DF, whose full upper case is two letters, stays
  // as it is. Capitals, digits and characters without case also come back unchanged, and a result
  // may lie in another block, as U+0250 does with U+2C6F.
  const std::pair<char32_t, char32_t> cases[] = {
      {U'a', U'A'},         {U'z', U'Z'},         {U'A', U'A'},         {U'1', U'1'},
      {0x00B5, 0x039C},     {0x00FF, 0x0178},     {0x0101, 0x0100},     {0x0100, 0x0100},   // Latin runs of pairs
      {0x01B0, 0x01AF},     {0x1EA1, 0x1EA0},     {0x1EF9, 0x1EF8},     {0x0103, 0x0102},   // Vietnamese
      {0x01C5, 0x01C4},     {0x01C6, 0x01C4},     {0x00DF, 0x00DF},     {0x1E9E, 0x1E9E},   // digraphs, sharp s
      {0x0250, 0x2C6F},     {0x2C65, 0x023A},     {0x03C2, 0x03A3},     {0x03C9, 0x03A9},
      {0x1F80, 0x1F88},     {0x044F, 0x042F},     {0x0450, 0x0400},     {0x0561, 0x0531},   // Greek, Cyrillic, Armenian
      {0x10D0, 0x1C90},     {0x13F8, 0x13F0},     {0xAB70, 0x13A0},     {0xFF41, 0xFF21},   // Georgian, Cherokee, full width
      {0x10428, 0x10400},   {0x1E922, 0x1E900},   {0x4E00, 0x4E00},     {0x10FFFF, 0x10FFFF},  // beyond the BMP
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(uint32_t(upperCase(in)), uint32_t(out)) << std::hex << uint32_t(in);
}

TEST(OverlayGlyphs, CanvasGeometry) {
  // The radius is limited to half the shorter side: with a side of 10 the wanted 16 becomes 5.
  EXPECT_EQ(ovRoundRadius(40, 10, 16), 5);
  EXPECT_EQ(ovRoundRadius(10, 40, 16), 5);
  EXPECT_EQ(ovRoundRadius(40, 40, 16), 16);
  auto same = [](ovBox a, ovBox b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
  // The picture is scaled until its shorter side fills the square, and the longer one hangs over
  // equally at both ends: 200 x 100 becomes 192 x 96, shifted by (96 - 192) / 2 = -48. A zero side
  // cannot be scaled, so the plain square is returned.
  EXPECT_TRUE(same(ovCover(200, 100, 96), {-48, 0, 192, 96}));
  EXPECT_TRUE(same(ovCover(100, 200, 96), {0, -48, 96, 192}));
  EXPECT_TRUE(same(ovCover(50, 50, 96), {0, 0, 96, 96}));
  EXPECT_TRUE(same(ovCover(0, 10, 96), {0, 0, 96, 96}));
}

}  // namespace
}  // namespace bh
