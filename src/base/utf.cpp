/*
 * Converts between UTF-8, UTF-16 and code points, replacing malformed input instead of reporting
 * it. Reading UTF-8 goes through decodeOne and writing it through appendUtf8, so each direction
 * has one rule for what becomes U+FFFD. Well-formed text converts there and back unchanged, while
 * replaced bytes cannot be recovered.
 */
#include "base/utf.h"

#include <cstdint>

namespace bh {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i] and advances i; malformed input yields U+FFFD and skips
// the longest invalid prefix (at least one byte), as the Unicode standard recommends.
char32_t decodeOne(std::string_view s, std::size_t& i) {
  auto b = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  if (c < 0x80) { ++i; return c; }
  int len;
  char32_t cp;
  // lo and hi bound the second byte only. After 0xE0 or 0xF0 a smaller one would make an overlong
  // form, and after 0xF4 a larger one would pass U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) {
    len = 3; cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4; cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else { ++i; return kReplacement; }
  std::size_t j = i + 1;
  for (int k = 1; k < len; ++k, ++j) {
    if (j >= s.size()) { i = j; return kReplacement; }
    uint8_t t = b(j);
    // j stays on the byte that broke the sequence, so that byte is decoded afresh: E2 82 41 gives
    // U+FFFD and then 'A'.
    if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) { i = j; return kReplacement; }
    cp = (cp << 6) | (t & 0x3F);
  }
  i = j;
  return cp;
}

// cp must not exceed 0x10FFFF; fromCodePoints checks this before it calls.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
  if (cp < 0x80) out += char(cp);
  else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
  else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  toUtf16(s, out);
  return out;
}

void toUtf16(std::string_view s, std::u16string& out) {
  out.clear();
  // Enough for the whole text: no sequence gives more UTF-16 units than it has bytes.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = decodeOne(s, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into 0x3D and 0x200 and gives the pair D83D DE00.
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::u32string codePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out += decodeOne(s, i);
  return out;
}

std::string fromCodePoints(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) appendUtf8(out, c > 0x10FFFF ? kReplacement : c);
  return out;
}

}  // namespace bh
