/*
 * Measures and draws the overlay picture in one of four layouts, below an optional note. ovRender
 * runs ovLayout against the real canvas or, when only measuring, against ovMeasuring, which passes
 * on nothing but text widths; both passes follow the same path and so gather the same extent
 * through grow. Level bars are kept apart: ovLayout::bars can record each group in d.moving, from
 * which ovPaintBars draws the bars straight into pixels at a later frame, inside the rectangle
 * that ovBarsArea gives.
 */
#include "overlay/render.h"

#include <algorithm>
#include <cmath>

#include "overlay/unicode.h"

namespace bh {

void ovDraw::grow(float right, float bottom) {
  width = std::max(width, right);
  height = std::max(height, bottom);
}

// Limits the radius to half the shorter side, where the ends become half circles: a box 6 wide and
// 20 high asked for radius 8 gets 3.
float ovRoundRadius(float w, float h, float r) {
  if (2 * r > h) r = h / 2;
  if (2 * r > w) r = w / 2;
  return r;
}

// Scales the picture so that its shorter side fills an n by n square and the longer one overhangs
// equally at both ends. A 200 x 100 picture with n = 50 gives {-25, 0, 100, 50}; a zero side gives
// the square itself.
ovBox ovCover(uint32_t sw, uint32_t sh, float n) {
  float dw = n, dh = n;
  if (sw != 0 && sh != 0) {
    if (sh < sw) dw = float(sw) * n / float(sh);
    else dh = float(sh) * n / float(sw);
  }
  return {(n - dw) / 2, (n - dh) / 2, dw, dh};
}

// p and q are the lowest and highest channel values, and the three channels read one curve a third
// of a turn apart. For h = 120, s = 0.7, l = 0.5, q is 0.85 and p is 0.15, which gives {38, 217,
// 38}.
std::array<uint8_t, 3> hsl(int64_t h, double s, double l) {
  double t = double(h % 360) / 360;  // the remainder keeps the sign of h
  double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  double p = 2 * l - q;
  auto channel = [&](double u) {
    if (u < 0) u += 1;
    if (u > 1) u -= 1;
    double v = u < 1.0 / 6 ? p + (q - p) * 6 * u : u < 0.5 ? q : u < 2.0 / 3 ? p + (q - p) * (2.0 / 3 - u) * 6 : p;
    return uint8_t(std::lround(v * 255));  // halves away from zero
  };
  return {channel(t + 1.0 / 3), channel(t), channel(t - 1.0 / 3)};
}

// Works on code points, so a letter of several bytes is not split. "ada m lovelace" gives "AM",
// "ada" gives "AD", and a blank name gives "?".
std::string initials(std::string_view name) {
  std::u32string cps = codePoints(name);
  std::u32string words[2];
  std::size_t count = 0;
  for (std::size_t i = 0; i < cps.size() && count < 2;) {
    if (isWhiteSpace(cps[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < cps.size() && !isWhiteSpace(cps[i])) ++i;
    words[count++] = cps.substr(start, i - start);
  }
  std::u32string out;
  if (count == 0) return "?";
  if (count == 1) out = words[0].substr(0, 2);
  else out = {words[0][0], words[1][0]};
  for (char32_t& c : out) c = upperCase(c);
  return fromCodePoints(out);
}

namespace {
// The height of bar i of a group at a frame.
float barHeight(const ovBars& b, int i, int64_t frame) {
  // a lies between 0 and 1, so a bar with b.h = 20 stands between 7 and 20 high. ovBarsArea relies
  // on b.h being the most a bar can reach.
  double a = std::fabs(std::sin(double(frame) * 0.55 + i * 1.7 + b.phase));
  return float((0.65 * a + 0.35) * b.h);
}

// x / 255, rounded, for x up to 255 * 255.
inline uint32_t div255(uint32_t x) {
  // Division by shifts: 127 gives 0, 128 gives 1 and 65025 gives 255.
  x += 128;
  return (x + (x >> 8)) >> 8;
}
}  // namespace

// The spacing 4.6, width 2.7 and radius 1.35 stand again in ovPaintBars and ovBarsArea, so they
// have to change together.
void ovDrawBars(ovCanvas& c, const ovBars& b, int64_t frame, float k) {
  for (int i = 0; i < b.count; ++i) {
    float h = barHeight(b, i, frame);
    c.fillRound(b.colour, b.x + 4.6f * k * float(i), b.cy - h / 2, 2.7f * k, h, 1.35f * k);
  }
}

// Blends the bars over px, which holds w * h premultiplied pixels with no padding between rows,
// while b.colour is not premultiplied. Drawing twice over the same pixels would darken the soft
// edges, so the still picture has to be put back under the bars before each frame.
void ovPaintBars(uint32_t* px, int32_t w, int32_t h, const ovBars& b, int64_t frame, float k) {
  const float r = 1.35f * k;  // half the bar's width: its ends are half circles
  const uint32_t alpha = b.colour >> 24, red = (b.colour >> 16) & 0xFF, green = (b.colour >> 8) & 0xFF,
                 blue = b.colour & 0xFF;
  for (int i = 0; i < b.count; ++i) {
    float height = barHeight(b, i, frame);
    float left = b.x + 4.6f * k * float(i), cx = left + r, top = b.cy - height / 2, bottom = top + height;
    // The capsule is every point within r of the segment between the centres of its two ends.
    float s0 = top + r, s1 = std::max(s0, bottom - r);
    // One spare pixel on each side takes in the soft edge; clamping to the picture keeps a bar
    // that is partly outside from writing beyond px.
    int32_t x0 = std::max(int32_t(std::floor(left)) - 1, 0), x1 = std::min(int32_t(std::ceil(left + 2 * r)) + 1, w);
    int32_t y0 = std::max(int32_t(std::floor(top)) - 1, 0), y1 = std::min(int32_t(std::ceil(bottom)) + 1, h);
    for (int32_t y = y0; y < y1; ++y) {
      float py = float(y) + 0.5f;
      // Zero between the two end centres, which makes the sides straight; beyond them the distance
      // to the centre rounds the ends. A bar shorter than its width has s1 = s0 and comes out as a
      // circle.
      float dy = std::max({s0 - py, py - s1, 0.0f});
      uint32_t* row = px + std::size_t(y) * std::size_t(w);
      for (int32_t x = x0; x < x1; ++x) {
        float dx = float(x) + 0.5f - cx;
        // Coverage of the pixel: its centre's signed distance to the edge, over one pixel's width.
        float cover = std::clamp(0.5f + r - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        uint32_t a = uint32_t(cover * float(alpha) + 0.5f);
        if (a == 0) continue;
        uint32_t d = row[x], keep = 255 - a;
        uint32_t da = d >> 24, dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        // a + keep is 255, so each sum stays within div255's range and no channel carries into the
        // next. An opaque colour at half coverage has a = 128 and keep = 127; over an empty pixel,
        // a red of 255 is stored as 128.
        row[x] = (a + div255(da * keep)) << 24 | div255(red * a + dr * keep) << 16 | div255(green * a + dg * keep) << 8 |
                 div255(blue * a + db * keep);
      }
    }
  }
}

// Depends on no frame, so one rectangle serves a whole animation; it is not clipped to the
// picture. Twelve bars from x = 270 at k = 1 end at 323.3, which gives a right side of 326.
ovPixelRect ovBarsArea(const ovBars& b, float k) {
  // Two pixels around the tallest bars cover the anti-aliased edges and the half-pixel offset.
  float right = b.x + 4.6f * k * float(b.count - 1) + 2.7f * k;
  return {int32_t(std::floor(b.x)) - 2, int32_t(std::floor(b.cy - b.h / 2)) - 2, int32_t(std::ceil(right)) + 2,
          int32_t(std::ceil(b.cy + b.h / 2)) + 2};
}

std::string itoa(int64_t n) { return n < 0 ? std::string() : std::to_string(n); }

namespace {
using namespace ovPalette;
constexpr float M = kMargin;

// The canvas of a measuring pass: every drawing step is left out, text is still measured.
class ovMeasuring final : public ovCanvas {
 public:
  explicit ovMeasuring(ovCanvas& inner) : inner_(inner) {}
  void fillRound(ovColor, float, float, float, float, float) override {}
  void strokeRound(ovColor, float, float, float, float, float, float) override {}
  void fillCircle(ovColor, float, float, float) override {}
  void ring(ovColor, float, float, float, float) override {}
  void fillRect(ovColor, float, float, float, float) override {}
  void arc(ovColor, float, float, float, float, float, float, float) override {}
  void line(ovColor, float, float, float, float, float) override {}
  void text(std::string_view, bool, ovColor, int, float, float, float, float, float) override {}
  float measure(std::string_view s, bool bold, float size) override { return inner_.measure(s, bold, size); }
  void image(const void*, float, float, float, float) override {}

 private:
  ovCanvas& inner_;
};

ovColor markOf(const ovP& p) { return p.A ? accent : speaking; }

// One run of ovRender: the canvas, the scale and the glyphs shared by the styles.
struct ovLayout {
  ovDraw& d;
  // May be the measuring canvas instead of d.canvas, so drawing steps have to go through c.
  ovCanvas& c;
  const ovAvatars& avatars;
  float k;

  float u(float v) const { return v * k; }

  // Four soft layers below a panel; the offsets are device pixels at every scale.
  void shadow(float x, float y, float w, float h, float r) {
    // The layers overlap, so the shadow is darkest next to the panel. The last one reaches 6.4
    // pixels out at the sides and 8.4 below, which the grow calls do not count.
    static constexpr uint32_t alpha[] = {26, 16, 9, 4};
    for (int i = 1; i <= 4; ++i) {
      float e = 1.6f * float(i);
      c.fillRound(alpha[i - 1] << 24, x - e, y - e + 2, w + 2 * e, h + 2 * e, r + e);
    }
  }

  void avatar(float cx, float cy, float r, const ovP& p) {
    auto it = avatars.find(p.ID);
    // With p.Av at 0 a picture still held in avatars is passed over, and the initials are drawn.
    if (it != avatars.end() && it->second.bmp && p.Av != 0) {
      c.image(it->second.bmp.get(), cx - r, cy - r, 2 * r, 2 * r);
      return;
    }
    auto [red, green, blue] = hsl(p.H, 0.7, 0.5);
    c.fillCircle(argb(red, green, blue), cx, cy, r);
    c.text(initials(p.N), true, primary, 1, cx - r, cy - r, 2 * r, 2 * r, 0.72f * r);
  }

  void bars(int count, ovColor colour, double phase, float x, float cy, float h) {
    ovBars b{count, colour, phase, x, cy, h};
    // Recorded even when the bars are left out of the drawing, since that is how a still picture
    // and its moving parts come from one pass. x, cy and h are already in pixels, but the spacing
    // is scaled later, so the bars need the same k then.
    if (d.moving) d.moving->push_back(b);
    if (!d.leaveOutBars) ovDrawBars(c, b, d.frame, k);
  }

  void mic(ovColor colour, float x, float cy) {
    c.fillRound(colour, x - 3.2f * k, cy - 7 * k, 6.4f * k, 10 * k, 3.2f * k);
    c.arc(colour, 1.6f * k, x - 5.4f * k, cy - 4.5f * k, 10.8f * k, 8.5f * k, 0, 180);
    c.line(colour, 1.6f * k, x, cy + 4 * k, x, cy + 7 * k);
  }

  float adminTag(float x, float cy) {
    c.fillRound(adminFill, x, cy - 8 * k, 44 * k, 16 * k, 5 * k);
    c.text("ADMIN", true, accent, 1, x, cy - 8 * k, 44 * k, 16 * k, 8.6f * k);
    return 44 * k;
  }

  float note(std::string_view title, std::string_view text) {
    shadow(u(M), u(M), u(340), u(62), u(16));
    c.fillRound(panel, u(M), u(M), u(340), u(62), u(16));
    c.strokeRound(outline, u(M), u(M), u(340), u(62), u(16), u(1));
    c.fillRound(accent, u(M + 14), u(M + 15), u(32), u(32), u(9));
    c.text("QX", true, badgeText, 1, u(M + 14), u(M + 15), u(32), u(32), u(11.5f));
    c.text(title, true, primary, 0, u(M + 58), u(M + 9), u(270), u(24), u(14));
    c.text(text, false, secondary, 0, u(M + 58), u(M + 32), u(270), u(20), u(11.5f));
    d.grow(u(M + 340), u(M + 62));
    return u(M + 62 + 8);
  }

  void pill(const ovState& st, float y) {
    int i = 0;
    for (const ovP& p : st.P) {
      if (!p.S) continue;
      ovColor mark = markOf(p);
      // 34 units before the name and 22 for the bars make the 56. A name 100 wide gives a pill of
      // 156, and the cap of 270 leaves a name at most 214.
      float w = std::min(c.measure(p.N, true, u(13.5f)) + u(56), u(270));
      shadow(u(M), y, w, u(32), u(16));
      c.fillRound(panel, u(M), y, w, u(32), u(16));
      c.strokeRound(withA(mark, 0xC8), u(M), y, w, u(32), u(16), u(1.3f));
      avatar(u(M + 16), y + u(16), u(11), p);
      // The name's box holds its whole measured width and ends where the bars begin (a box two
      // units narrower than the measured text cuts its last letter where measuring is tight).
      c.text(p.N, true, primary, 0, u(M + 34), y, w - u(56), u(32), u(13.5f));
      bars(3, mark, i, u(M) + w - u(22), y + u(16), u(11));
      d.grow(u(M) + w, y + u(32));
      y += u(32 + 6);
      ++i;
    }
  }

  void card(const ovState& st, float y0) {
    int rows = int(std::min<std::size_t>(st.P.size(), 6));
    if (rows == 0) return;
    float h = u(float(46 * rows + 58 + 8));
    shadow(u(M), y0, u(300), h, u(16));
    c.fillRound(panel, u(M), y0, u(300), h, u(16));
    c.strokeRound(outline, u(M), y0, u(300), h, u(16), u(1));
    c.fillRound(accent, u(M + 14), y0 + u(14), u(28), u(28), u(8));
    c.text("QX", true, badgeText, 1, u(M + 14), y0 + u(14), u(28), u(28), u(10.5f));
    c.text(st.Ch, true, primary, 0, u(M + 52), y0 + u(11), u(236), u(20), u(13.5f));
    c.text(itoa(st.Tot) + " " + st.On, false, secondary, 0, u(M + 52), y0 + u(29), u(236), u(16), u(11));
    c.fillRect(divider, u(M + 14), y0 + u(52), u(272), u(1));
    for (int i = 0; i < rows; ++i) {
      const ovP& p = st.P[i];
      ovColor mark = markOf(p);
      float r = y0 + u(float(58 + 46 * i)), cy = r + u(20);
      if (p.S) {
        c.fillRound(highlight, u(M + 8), r + u(1), u(284), u(38), u(11));
        c.ring(mark, u(M + 31), cy, u(17), u(2.4f));
      }
      avatar(u(M + 31), cy, u(13.5f), p);
      // The cap keeps the columns apart: with nw at 150 the admin tag ends at M + 258, before the
      // bars at M + 264.
      float nw = std::min(c.measure(p.N, true, u(13.5f)), u(150));
      c.text(p.N, true, p.S ? primary : idle, 0, u(M + 56), r, nw + u(4), u(40), u(13.5f));
      if (p.A) adminTag(u(M + 56) + nw + u(8), cy);
      if (p.S) bars(4, mark, i, u(M + 264), cy, u(14));
      else mic(silentMic, u(M + 274), cy);
    }
    d.grow(u(M + 300), y0 + h);
  }

  // More than six speakers show the first six bubbles.
  void mini(const ovState& st, float y) {
    static constexpr float outlineAt[][2] = {{1, 1}, {0, 1.4f}, {1.2f, 0}, {-0.8f, 0.8f}};
    int shown = 0;
    for (const ovP& p : st.P) {
      if (!p.S) continue;
      if (shown++ == 6) break;
      ovColor mark = markOf(p);
      float nw = std::min(c.measure(p.N, true, u(14.5f)), u(200));
      float cx = u(M + 18), cy = y + u(20);
      c.fillCircle(withA(mark, 0x28), cx, cy, u(19));
      c.fillCircle(withA(mark, 0x46), cx, cy, u(17.2f));
      avatar(cx, cy, u(14), p);
      c.ring(mark, cx, cy, u(15.6f), u(2.4f));
      for (const auto& [dx, dy] : outlineAt)
        c.text(p.N, true, miniOutline, 0, u(M + 42 + dx), y + u(dy), nw + u(8), u(40), u(14.5f));
      // Drawn after the four shifted copies, so that they show only as an outline around it.
      c.text(p.N, true, mark, 0, u(M + 42), y, nw + u(8), u(40), u(14.5f));
      d.grow(u(M + 42) + nw + u(M), y + u(40));
      y += u(40 + 2);
    }
  }

  void spot(const ovState& st, float y0) {
    const ovP* f = nullptr;
    int64_t n = 0;
    for (const ovP& p : st.P) {
      if (!p.S) continue;
      ++n;
      // The first speaker is taken and gives way once, to the first one with A set. The loop still
      // runs to the end because n counts every speaker.
      if (!f || (p.A && !f->A)) f = &p;
    }
    if (!f) return;
    ovColor mark = markOf(*f);
    shadow(u(M), y0, u(330), u(76), u(18));
    c.fillRound(panel, u(M), y0, u(330), u(76), u(18));
    c.strokeRound(withA(mark, 0x96), u(M), y0, u(330), u(76), u(18), u(1.4f));
    float cx = u(M + 40), cy = y0 + u(38);
    c.ring(withA(mark, 0x5A), cx, cy, u(27), u(2));
    c.ring(mark, cx, cy, u(22.5f), u(2.8f));
    avatar(cx, cy, u(18.5f), *f);
    float nw = std::min(c.measure(f->N, true, u(17)), u(150));
    c.text(f->N, true, primary, 0, u(M + 80), y0 + u(10), nw + u(4), u(30), u(17));
    if (f->A) adminTag(u(M + 88) + nw, y0 + u(27));
    std::string caption = st.Ch.empty() ? st.Now : st.Now + "  \u00b7  " + st.Ch;
    c.text(caption, false, secondary, 0, u(M + 80), y0 + u(40), u(160), u(22), u(11.5f));
    bars(12, mark, 0, u(M + 256), cy, u(26));
    d.grow(u(M + 330), y0 + u(76));

    float y1 = y0 + u(76 + 8), x = u(M), right = u(M + 330);
    for (const ovP& p : st.P) {
      if (!p.S || (p.ID == f->ID && p.N == f->N)) continue;
      float w = u(48) + c.measure(p.N, true, u(12));
      // The first name that does not fit ends the row; later, shorter ones are not tried.
      if (x + w > right) break;
      shadow(x, y1, w, u(28), u(14));
      c.fillRound(panel, x, y1, w, u(28), u(14));
      c.strokeRound(withA(markOf(p), 0xDC), x, y1, w, u(28), u(14), u(1.3f));
      avatar(x + u(15), y1 + u(14), u(10), p);
      c.text(p.N, true, primary, 0, x + u(31), y1, w - u(36), u(28), u(12));
      d.grow(x + w, y1 + u(28));
      x += w + u(8);
    }
    // Speakers dropped for lack of room are not in this number: Tot = 9 with 3 speaking gives "+6"
    // however many were drawn.
    int64_t more = st.Tot - n;
    if (more <= 0 || st.On.empty()) return;
    std::string t = "+";
    t += itoa(more);
    t += ' ';
    t += st.On;
    float w = u(30) + c.measure(t, false, u(11.5f));
    if (x + w > right) return;
    shadow(x, y1, w, u(28), u(14));
    c.fillRound(withA(panel, 0xCD), x, y1, w, u(28), u(14));
    c.text(t, false, secondary, 1, x, y1, w, u(28), u(11.5f));
    d.grow(x + w, y1 + u(28));
  }
};
}  // namespace

void ovRender(ovDraw& d, bool noteShowing, const ovAvatars& avatars, const ovState& st, std::string_view noteTitle,
              std::string_view noteText) {
  ovMeasuring measuring(*d.canvas);
  ovLayout lay{d, d.measureOnly ? static_cast<ovCanvas&>(measuring) : *d.canvas, avatars, d.k};
  float y = lay.u(M);
  if (noteShowing) y = lay.note(noteTitle, noteText);
  if (st.St == "card") lay.card(st, y);
  else if (st.St == "mini") lay.mini(st, y);
  else if (st.St == "spot") lay.spot(st, y);
  else lay.pill(st, y);
  // The extent so far holds the left and top margins only. When nothing was laid out it stays 0,
  // which tells the caller there is nothing to show, so no margin may be added then.
  if (d.width > 0) {
    d.width += lay.u(M);
    d.height += lay.u(M);
  }
}

}  // namespace bh
