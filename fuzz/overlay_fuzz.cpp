// The overlay's page payloads over arbitrary text: the state forms, the picture and note messages,
// and the layout of whatever state decodes. Checks the limits the paint relies on, and that the
// measuring pass and the drawing pass agree on the extent.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "overlay/picture.h"
#include "overlay/render.h"
#include "overlay/state.h"
#include "overlay/unicode.h"

namespace {
// Draws nothing; measures text by its code points.
class nullCanvas final : public bh::ovCanvas {
 public:
  void fillRound(bh::ovColor, float, float, float, float, float) override {}
  void strokeRound(bh::ovColor, float, float, float, float, float, float) override {}
  void fillCircle(bh::ovColor, float, float, float) override {}
  void ring(bh::ovColor, float, float, float, float) override {}
  void fillRect(bh::ovColor, float, float, float, float) override {}
  void arc(bh::ovColor, float, float, float, float, float, float, float) override {}
  void line(bh::ovColor, float, float, float, float, float) override {}
  void text(std::string_view, bool, bh::ovColor, int, float, float, float, float, float) override {}
  float measure(std::string_view s, bool, float size) override { return 0.5f * size * float(bh::codePoints(s).size()); }
  void image(const void*, float, float, float, float) override {}
};

// Text that decoding let through is valid UTF-8: broken characters were replaced.
void valid(const std::string& s) {
  if (bh::fromCodePoints(bh::codePoints(s)) != s) std::abort();
}

void layOut(bh::ovState st, const std::string& title) {
  for (auto& p : st.P) p.N = bh::ovTrim(p.N);
  for (const char* style : {"pill", "card", "mini", "spot"}) {
    st.St = style;
    nullCanvas c;
    bh::ovDraw m{&c, 1.5f, true}, d{&c, 1.5f, false};
    bh::ovRender(m, true, {}, st, title, title);
    bh::ovRender(d, true, {}, st, title, title);
    if (m.width != d.width || m.height != d.height || d.width <= 0) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  if (bh::codePoints(bh::ovTrim(in)).size() > 23) std::abort();
  bh::ovState lines = bh::ovLineState(in);
  if (lines.P.size() > bh::kMaxParticipants) std::abort();
  layOut(lines, in);
  if (auto st = bh::ovJsonState(in)) {
    if (st->P.size() > bh::kMaxParticipants || in.size() > bh::kMaxStateBytes) std::abort();
    for (const std::string* t : {&st->Pos, &st->St, &st->Ch, &st->Now, &st->On}) valid(*t);
    for (const auto& p : st->P) {
      valid(p.ID);
      valid(p.N);
    }
    layOut(*st, in);
  }
  if (auto pic = bh::ovParseAvatar(in)) {
    if (pic->id.empty() || pic->bytes.size() > bh::kMaxPictureBytes || pic->ver < 0) std::abort();
  }
  bh::ovNoteMsg note = bh::ovParseNote(in);
  if (note.pos.find('\n') != std::string::npos || note.title.find('\n') != std::string::npos) std::abort();
  bh::initials(in);
  // Reads only within the bytes (the sanitizers watch), whatever segments and chunks claim.
  if (auto info = bh::ovImageHeader(in); info && (info->orientation < 1 || info->orientation > 8)) std::abort();
  // The bars drawn into a small picture at any place stay within its pixels.
  if (size >= 8) {
    uint32_t px[24 * 16] = {};
    bh::ovBars b{data[0] % 13, 0xFF2EE59D, double(data[1]), float(int8_t(data[2])), float(int8_t(data[3])),
                 float(data[4] % 64)};
    bh::ovPaintBars(px, 24, 16, b, data[5], 0.5f + float(data[6] % 8) / 2);
  }
  return 0;
}
