/*
 * Stands in for a real drawing surface so that rendering can be checked as a list of calls. Each
 * drawing or measuring call appends one Op to ops in call order, and of and texts pick from that
 * list afterwards. Nothing clears the list, so each pass needs a Recorder of its own.
 */
#pragma once
// A canvas that records every operation, and measures text as half the size per code point.
#include <string>
#include <vector>

#include "overlay/render.h"
#include "overlay/unicode.h"

namespace bh::test {

struct Op {
  std::string kind;  // fillRound, strokeRound, fillCircle, ring, fillRect, arc, line, text, measure, image
  ovColor c = 0;
  // Line and arc put the stroke width first, ring and strokeRound put it last, and text ends with
  // the font size at index 4.
  std::vector<float> v;  // the geometry in the order of the call
  std::string s;
  bool bold = false;
  int align = 0;
  const void* pic = nullptr;
};

class Recorder : public ovCanvas {
 public:
  std::vector<Op> ops;

  // Counts code points rather than bytes, so an accented letter is as wide as a plain one. "Al" at
  // size 13.5 gives 0.5 * 13.5 * 2 = 13.5.
  static float widthOf(std::string_view s, float size) { return 0.5f * size * float(codePoints(s).size()); }

  void fillRound(ovColor c, float x, float y, float w, float h, float r) override {
    ops.push_back({"fillRound", c, {x, y, w, h, r}});
  }
  void strokeRound(ovColor c, float x, float y, float w, float h, float r, float width) override {
    ops.push_back({"strokeRound", c, {x, y, w, h, r, width}});
  }
  void fillCircle(ovColor c, float cx, float cy, float r) override { ops.push_back({"fillCircle", c, {cx, cy, r}}); }
  void ring(ovColor c, float cx, float cy, float r, float width) override {
    ops.push_back({"ring", c, {cx, cy, r, width}});
  }
  void fillRect(ovColor c, float x, float y, float w, float h) override { ops.push_back({"fillRect", c, {x, y, w, h}}); }
  void arc(ovColor c, float width, float x, float y, float w, float h, float start, float sweep) override {
    ops.push_back({"arc", c, {width, x, y, w, h, start, sweep}});
  }
  void line(ovColor c, float width, float x1, float y1, float x2, float y2) override {
    ops.push_back({"line", c, {width, x1, y1, x2, y2}});
  }
  void text(std::string_view s, bool bold, ovColor c, int align, float x, float y, float w, float h,
            float size) override {
    ops.push_back({"text", c, {x, y, w, h, size}, std::string(s), bold, align});
  }
  // Measuring is recorded too, which lets a test prove that a pass measured without drawing.
  float measure(std::string_view s, bool bold, float size) override {
    ops.push_back({"measure", 0, {size}, std::string(s), bold});
    return widthOf(s, size);
  }
  void image(const void* pic, float x, float y, float w, float h) override {
    ops.push_back({"image", 0, {x, y, w, h}, {}, false, 0, pic});
  }

  std::vector<Op> of(std::string_view kind) const {
    std::vector<Op> out;
    for (const auto& o : ops)
      if (o.kind == kind) out.push_back(o);
    return out;
  }
  // Matches drawn text alone; a measure call with the same string is left out, so the count tells
  // how often the text was drawn.
  std::vector<Op> texts(std::string_view s) const {
    std::vector<Op> out;
    for (const auto& o : ops)
      if (o.kind == "text" && o.s == s) out.push_back(o);
    return out;
  }
};

}  // namespace bh::test
