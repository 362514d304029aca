/*
 * Turns page payloads into plain records, and shortens and hues names. Each parser copies what it
 * keeps into strings, so a result outlives its payload. The line form and the note accept any text
 * and leave absent pieces empty, while the picture parser returns nullopt for input it cannot use.
 */
#include "overlay/state.h"

#include <limits>

#include "base/base64.h"
#include "base/text.h"
#include "overlay/unicode.h"

namespace bh {

std::string ovTrim(std::string_view s) {
  s = trimWhiteSpace(s);
  std::u32string cps = codePoints(s);
  if (cps.size() <= 22) return std::string(s);
  cps.resize(22);
  return fromCodePoints(cps) + "\u2026";
}

int ovHue(std::string_view name) {
  int64_t h = 0;
  // Reducing at each step keeps h below 360, so the product cannot overflow: "ab" gives 97, then
  // (97 * 31 + 98) % 360 = 225.
  for (char32_t c : codePoints(name)) h = (h * 31 + c) % 360;
  return int(h);
}

ovState ovLineState(std::string_view payload) {
  ovState st;
  st.St = "pill";
  std::size_t end = payload.find('\n');
  st.Pos = std::string(payload.substr(0, end));
  while (end != std::string_view::npos) {
    std::size_t start = end + 1;
    end = payload.find('\n', start);
    // After a trailing newline start equals the payload's size, which substr allows; the empty
    // line is then skipped.
    std::string_view line = trimWhiteSpace(payload.substr(start, end == std::string_view::npos ? end : end - start));
    if (line.empty() || st.P.size() >= kMaxParticipants) continue;
    ovP p;
    if (line.front() == '!') {
      p.A = true;
      line.remove_prefix(1);
    }
    p.N = std::string(line);
    p.S = true;
    p.H = ovHue(p.N);
    st.P.push_back(std::move(p));
  }
  return st;
}

std::optional<ovAvatarMsg> ovParseAvatar(std::string_view payload) {
  std::size_t bar1 = payload.find('|');
  if (bar1 == std::string_view::npos) return std::nullopt;
  std::size_t bar2 = payload.find('|', bar1 + 1);
  if (bar2 == std::string_view::npos || bar1 == 0) return std::nullopt;
  ovAvatarMsg m;
  m.id = std::string(payload.substr(0, bar1));

  std::string_view data = payload.substr(bar2 + 1);
  if (std::size_t comma = data.find(','); comma != std::string_view::npos) data.remove_prefix(comma + 1);
  std::string b64;
  b64.reserve(data.size());
  for (char c : data)
    if (c != '\r' && c != '\n') b64 += c;
  // Refuse an oversized picture before decoding it: 4 characters carry at most 3 bytes.
  std::size_t pad = b64.ends_with("==") ? 2 : b64.ends_with("=") ? 1 : 0;
  // 800000 characters without padding make exactly 600000 bytes and pass; 800004 ending in "=="
  // make 600001 and are refused. Other lengths are left to the decoder and the size check after
  // it.
  if (b64.size() % 4 == 0 && b64.size() / 4 * 3 - pad > kMaxPictureBytes) return std::nullopt;
  auto bytes = base64Decode(b64);
  if (!bytes || bytes->size() > kMaxPictureBytes) return std::nullopt;
  m.bytes = std::move(*bytes);

  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (char c : payload.substr(bar1 + 1, bar2 - bar1 - 1)) {
    // Characters other than digits are skipped, so "1.2" reads as 12 and an empty version stays 0.
    if (c < '0' || c > '9') continue;
    int d = c - '0';
    m.ver = m.ver > (kMax - d) / 10 ? kMax : m.ver * 10 + d;  // saturates instead of overflowing
  }
  return m;
}

ovNoteMsg ovParseNote(std::string_view payload) {
  ovNoteMsg n;
  std::size_t a = payload.find('\n');
  n.pos = std::string(payload.substr(0, a));
  if (a == std::string_view::npos) return n;
  std::size_t b = payload.find('\n', a + 1);
  n.title = std::string(payload.substr(a + 1, b == std::string_view::npos ? b : b - a - 1));
  // The text keeps any further newlines.
  if (b != std::string_view::npos) n.text = std::string(payload.substr(b + 1));
  return n;
}

}  // namespace bh
