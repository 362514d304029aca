#include "steam/vdf.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text.h"

namespace bh {

namespace {

// The offset of the first byte at or after i that is one of Cs, or n. Sixteen bytes at a time
// where SSE2 is there (every x86-64), so runs of indentation and string contents cost a few
// instructions each instead of a few per byte.
template <char... Cs>
std::size_t findAny(const char* p, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
  while (i + 16 <= n) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Cs)))), ...);
    if (unsigned bits = unsigned(_mm_movemask_epi8(hit))) return i + std::size_t(__builtin_ctz(bits));
    i += 16;
  }
#endif
  while (i < n && !((p[i] == Cs) || ...)) ++i;
  return i;
}

// How many of the bytes Cs the text holds. With SSE2 the matches are summed per byte lane (a
// match compares as -1) and folded into the total every 255 blocks, before a lane can overflow.
template <char... Cs>
std::size_t countAny(std::string_view text) {
  const char* p = text.data();
  std::size_t i = 0, n = text.size(), count = 0;
#if defined(__SSE2__)
  while (i + 16 <= n) {
    __m128i lanes = _mm_setzero_si128();
    for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      ((lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, _mm_set1_epi8(Cs)))), ...);
    }
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += std::size_t(_mm_cvtsi128_si64(sums)) + std::size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < n; ++i) count += ((p[i] == Cs) || ...);
  return count;
}

// No text has more tokens than this: every brace byte could be one, and every string but an
// unclosed last one takes two quotes. Reserving it once keeps the list from regrowing.
std::size_t tokenBound(std::string_view text) { return countAny<'{', '}'>(text) + countAny<'"'>(text) / 2 + 1; }

// Room for `need` unescaped bytes in the list's store. Blocks are never moved or grown, so the
// values handed out earlier stay put; a new one is started when the current one is full.
char* storeRoom(vdfToks& out, std::size_t need) {
  constexpr std::size_t kBlock = 64 << 10;
  if (out.blocks.empty() || out.blockSize - out.blockUsed < need) {
    out.blockSize = std::max(need, kBlock);
    out.blocks.emplace_back(new char[out.blockSize]);
    out.blockUsed = 0;
  }
  return out.blocks.back().get() + out.blockUsed;
}

void addToken(vdfToks& out, std::size_t start, std::size_t end, const char* val, std::size_t size, char kind) {
  out.toks.push_back({std::ptrdiff_t(start), std::ptrdiff_t(end), val, std::uint32_t(size), std::uint8_t(kind)});
}

// Lexes the string whose opening quote is at `i`; returns the offset just past it.
std::size_t lexString(std::string_view text, std::size_t i, vdfToks& out) {
  const char* p = text.data();
  const std::size_t n = text.size(), first = i + 1;
  std::size_t j = findAny<'"', '\\'>(p, first, n);
  if (j == n || p[j] == '"') {  // no escapes: the value is a view of the text
    addToken(out, i, j == n ? n : j + 1, p + first, j - first, 's');
    out.toks.back().unclosed = j == n;
    return j == n ? n : j + 1;
  }
  // Escapes: find the closing quote, then resolve the content into the store. A backslash gives
  // the byte after it alone; one that ends the text gives itself.
  std::size_t close = j;
  while (close < n && p[close] == '\\') close = findAny<'"', '\\'>(p, std::min(close + 2, n), n);
  char* const begin = storeRoom(out, close - first);
  char* w = begin;
  for (std::size_t k = first; k < close;) {
    if (p[k] == '\\' && k + 1 < n) {
      *w++ = p[k + 1];
      k += 2;
    } else {
      *w++ = p[k++];
    }
  }
  out.blockUsed += std::size_t(w - begin);
  std::size_t end = close == n ? n : close + 1;
  addToken(out, i, end, begin, std::size_t(w - begin), 's');
  out.toks.back().unclosed = close == n;
  return end;
}

// Test A: the path ends "steam", "apps", "10", with the "steam" block inside two others.
bool inApp(const std::vector<std::string_view>& path) {
  std::size_t n = path.size();
  return n >= 5 && path[n - 1] == "10" && equalFold(path[n - 2], "apps") && equalFold(path[n - 3], "steam");
}

// Test B: the path ends "steam", "apps", with the "steam" block inside two others.
bool inApps(const std::vector<std::string_view>& path) {
  std::size_t n = path.size();
  return n >= 4 && equalFold(path[n - 1], "apps") && equalFold(path[n - 2], "steam");
}

// The fields of a text split at runs of white space.
template <typename F>
void eachField(std::string_view s, F f) {
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !isSpace(s[j])) ++j;
    if (j > i) f(s.substr(i, j - i));
    i = j;
  }
}

}  // namespace

vdfToks vdfLex(std::string_view text) {
  vdfToks out;
  if (text.size() > UINT32_MAX) return out;  // far beyond any settings file; lengths are 32-bit
  out.toks.reserve(tokenBound(text));
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    i = findAny<'"', '{', '}', '/'>(p, i, n);
    if (i == n) break;
    switch (p[i]) {
      case '"':
        i = lexString(text, i, out);
        break;
      case '{':
      case '}':
        addToken(out, i, i + 1, p + i, 0, p[i]);
        ++i;
        break;
      default:  // '/': a comment when doubled, runs to the line feed
        if (i + 1 < n && p[i + 1] == '/') {
          const void* lf = std::memchr(p + i + 2, '\n', n - i - 2);
          i = lf ? std::size_t(static_cast<const char*>(lf) - p) + 1 : n;
        } else {
          ++i;
        }
    }
  }
  return out;
}

vdfLoc vdfLocate(std::string_view text) {
  vdfToks lexed = vdfLex(text);
  vdfLoc loc;
  std::vector<std::string_view> path;
  bool inA = false, inB = false;  // tests A and B for the current path, redone when it changes
  std::string_view key;
  bool pending = false;  // a key has been read and waits for its value
  const vdfTok* opts = nullptr;
  for (const vdfTok& t : lexed.toks) {
    switch (t.kind) {
      case 's':
        if (!pending) key = t.val();
        else if (inA && equalFold(key, "LaunchOptions")) opts = &t;
        pending = !pending;
        break;
      case '{':
        path.push_back(key);
        inA = inApp(path);
        inB = inApps(path);
        pending = false;
        break;
      default:  // '}'
        if (inA && loc.appEnd == -1) {
          loc.appEnd = t.start;
          loc.appAfterKey = pending;
        } else if (inB && loc.appsEnd == -1) {
          loc.appsEnd = t.start;
          loc.appsAfterKey = pending;
        }
        if (!path.empty()) path.pop_back();
        inA = inApp(path);
        inB = inApps(path);
        pending = false;
    }
  }
  if (opts) {
    std::string_view raw = text.substr(std::size_t(opts->start), std::size_t(opts->end - opts->start));
    bool sound = !opts->unclosed && raw.find_first_of("\r\n") == std::string_view::npos;
    loc.opts = vdfOpts{opts->start, opts->end, std::string(opts->val()), sound};
  }
  return loc;
}

bool hasFlags(std::string_view opts) {
  bool window = false, noborder = false, rawOff = false, afterRaw = false;
  eachField(opts, [&](std::string_view f) {
    std::string lower = asciiLower(f);
    if (lower == "-window") window = true;
    if (lower == "-noborder") noborder = true;
    if (afterRaw && lower == "0") rawOff = true;
    afterRaw = lower == "+m_rawinput";
  });
  return window && noborder && rawOff;
}

std::string mergeFlags(std::string_view opts) {
  std::string out;
  bool skipValue = false;  // the field before was "+m_rawinput"
  eachField(opts, [&](std::string_view f) {
    bool valueOfRaw = skipValue && f.front() != '-' && f.front() != '+';
    skipValue = false;
    if (valueOfRaw) return;
    std::string lower = asciiLower(f);
    if (lower == "+m_rawinput") {
      skipValue = true;
      return;
    }
    if (lower == "-window" || lower == "-noborder" || lower == "-fullscreen" || lower == "-full" || lower == "-sw") return;
    out += f;
    out += ' ';
  });
  out += vdfWindowArgs;
  return out;
}

std::string vdfQuote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string vdfApply(std::string_view text) {
  vdfLoc loc = vdfLocate(text);
  std::size_t cut = 0, resume = 0;
  std::string mid;
  if (loc.opts) {
    if (!loc.opts->sound) return {};
    cut = std::size_t(loc.opts->start);
    resume = std::size_t(loc.opts->end);
    mid = vdfQuote(mergeFlags(loc.opts->val));
  } else if (loc.appEnd == -1) {
    if (loc.appsEnd == -1 || loc.appsAfterKey) return {};
    cut = resume = std::size_t(loc.appsEnd);
    mid = "\t\"10\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t" + vdfQuote(mergeFlags("")) + "\n\t\t\t\t\t}\n\t\t\t\t";
  } else {
    if (loc.appAfterKey) return {};
    cut = resume = std::size_t(loc.appEnd);
    mid = "\t\"LaunchOptions\"\t\t" + vdfQuote(mergeFlags("")) + "\n\t\t\t\t\t";
  }
  std::string out;
  out.reserve(text.size() - (resume - cut) + mid.size());
  out.append(text.substr(0, cut)).append(mid).append(text.substr(resume));
  return out;
}

}  // namespace bh
