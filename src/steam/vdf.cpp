#include "steam/vdf.h"

#include <array>
#include <cstring>

#include "base/text.h"

namespace bh {

namespace {

// Bytes that end a run the lexer skips: outside strings, and inside them.
constexpr auto kOutside = [] {
  std::array<bool, 256> t{};
  t['"'] = t['{'] = t['}'] = t['/'] = true;
  return t;
}();
constexpr auto kInside = [] {
  std::array<bool, 256> t{};
  t['"'] = t['\\'] = true;
  return t;
}();

bool stops(const std::array<bool, 256>& table, char c) { return table[static_cast<unsigned char>(c)]; }

// Lexes the string whose opening quote is at `i`; returns the offset just past it.
std::size_t lexString(std::string_view text, std::size_t i, vdfToks& out, std::size_t& stored) {
  const char* p = text.data();
  const std::size_t n = text.size(), first = i + 1;
  std::size_t j = first;
  while (j < n && !stops(kInside, p[j])) ++j;
  if (j == n || p[j] == '"') {  // no escapes: the value is a view of the text
    std::size_t end = j == n ? n : j + 1;
    out.toks.push_back({std::ptrdiff_t(i), std::ptrdiff_t(end), text.substr(first, j - first), 's'});
    return end;
  }
  // An escape: resolve the content into the store, which is sized once to hold every byte that
  // can still follow, so views handed out earlier never move.
  if (!out.store) {
    out.store.reset(new char[n - first]);
    stored = 0;
  }
  char* const begin = out.store.get() + stored;
  char* w = begin;
  std::memcpy(w, p + first, j - first);
  w += j - first;
  std::size_t end = n;
  while (j < n) {
    char c = p[j];
    if (c == '"') {
      end = j + 1;
      break;
    }
    if (c == '\\' && j + 1 < n) {  // a backslash gives the next byte alone
      *w++ = p[j + 1];
      j += 2;
    } else {  // an ordinary byte, or a backslash that ends the text
      *w++ = c;
      ++j;
    }
  }
  stored += std::size_t(w - begin);
  out.toks.push_back({std::ptrdiff_t(i), std::ptrdiff_t(end), std::string_view(begin, std::size_t(w - begin)), 's'});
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
  // Steam's files hold about one token per 20 bytes; a close guess spares most regrowth.
  out.toks.reserve(text.size() / 20 + 4);
  std::size_t stored = 0;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !stops(kOutside, p[i])) ++i;
    if (i == n) break;
    switch (p[i]) {
      case '"':
        i = lexString(text, i, out, stored);
        break;
      case '{':
      case '}':
        out.toks.push_back({std::ptrdiff_t(i), std::ptrdiff_t(i + 1), {}, std::uint8_t(p[i])});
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
  std::string_view key;
  bool pending = false;  // a key has been read and waits for its value
  const vdfTok* opts = nullptr;
  for (const vdfTok& t : lexed.toks) {
    switch (t.kind) {
      case 's':
        if (!pending) key = t.val;
        else if (inApp(path) && equalFold(key, "LaunchOptions")) opts = &t;
        pending = !pending;
        break;
      case '{':
        path.push_back(key);
        pending = false;
        break;
      default:  // '}'
        if (inApp(path) && loc.appEnd == -1) {
          loc.appEnd = t.start;
          loc.appAfterKey = pending;
        } else if (inApps(path) && loc.appsEnd == -1) {
          loc.appsEnd = t.start;
          loc.appsAfterKey = pending;
        }
        if (!path.empty()) path.pop_back();
        pending = false;
    }
  }
  if (opts) loc.opts = vdfOpts{opts->start, opts->end, std::string(opts->val)};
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
