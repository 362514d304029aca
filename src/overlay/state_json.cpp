// The "ov2:" state's JSON reader, in a file of its own: the one hand-written parser of the overlay.
#include <cstdint>
#include <limits>

#include "base/text.h"
#include "overlay/state.h"
#include "overlay/unicode.h"

namespace bh {

namespace {
// A reader of the "ov2:" JSON straight into the records, in one pass over the payload. Unlike a
// general decoder it takes a name cut in the middle of a character as the page sent it: a lone
// surrogate escape or invalid UTF-8 in a string becomes U+FFFD for that character, so one bad name
// does not leave the overlay on stale speakers. Everything else in the JSON grammar is checked.
class jsonReader {
 public:
  explicit jsonReader(std::string_view s) : s_(s) {}

  bool state(ovState& st) {
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;  // a byte order mark, as other decoders allow
    space();
    marks<7> m;
    bool ok = object([&](std::string_view key, bool& read) {
      if (equalFold(key, "pos")) read = textValue(st.Pos, m.wrong[0]);
      else if (equalFold(key, "st")) read = textValue(st.St, m.wrong[1]);
      else if (equalFold(key, "ch")) read = textValue(st.Ch, m.wrong[2]);
      else if (equalFold(key, "tot")) read = intValue(st.Tot, m.wrong[3]);
      else if (equalFold(key, "now")) read = textValue(st.Now, m.wrong[4]);
      else if (equalFold(key, "on")) read = textValue(st.On, m.wrong[5]);
      else if (equalFold(key, "p")) read = participants(st.P, m.wrong[6]);
      else read = skip();
    });
    space();
    return ok && i_ == s_.size() && !m.any();
  }

  // Values nested deeper than this are refused: nothing the overlay reads goes beyond three.
  static constexpr int kMaxDepth = 64;

  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = 0;

  bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool eat(char c) {
    if (!at(c)) return false;
    ++i_;
    return true;
  }
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  int hex4() {
    if (s_.size() - i_ < 4) return -1;
    int v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_ + k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    i_ += 4;
    return v;
  }

  // A string; its text goes to out unless out is null.
  bool string(std::string* out) {
    if (!eat('"')) return false;
    if (out) out->clear();
    std::u32string cps;  // escapes, written out as UTF-8 at the end of each run of them
    auto flush = [&] {
      if (out && !cps.empty()) *out += fromCodePoints(cps);
      cps.clear();
    };
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '"') {
        ++i_;
        flush();
        return true;
      }
      if (uint8_t(c) < 0x20) return false;
      if (c != '\\') {
        flush();
        std::size_t start = i_;
        bool ascii = true;
        while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\' && uint8_t(s_[i_]) >= 0x20) ascii &= uint8_t(s_[i_++]) < 0x80;
        // Text that is not valid UTF-8 goes through the code points, which replace each bad sequence.
        if (out) *out += ascii ? std::string(s_.substr(start, i_ - start)) : fromCodePoints(codePoints(s_.substr(start, i_ - start)));
        continue;
      }
      if (++i_ == s_.size()) return false;
      char e = s_[i_++];
      switch (e) {
        case '"': case '\\': case '/': cps += char32_t(e); break;
        case 'b': cps += U'\b'; break;
        case 'f': cps += U'\f'; break;
        case 'n': cps += U'\n'; break;
        case 'r': cps += U'\r'; break;
        case 't': cps += U'\t'; break;
        case 'u': {
          int u = hex4();
          if (u < 0) return false;
          // A high surrogate pairs with a low one right after it; any other surrogate stands
          // alone and becomes U+FFFD (fromCodePoints replaces it).
          if (u >= 0xD800 && u <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
            std::size_t back = i_;
            i_ += 2;
            int low = hex4();
            if (low < 0) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cps += char32_t(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
              break;
            }
            i_ = back;  // the next escape is read on its own
          }
          cps += char32_t(u);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // A number by the JSON grammar. whole: it has no fraction or exponent and fits in 64 bits,
  // with its value in v.
  bool number(bool& whole, int64_t& v) {
    std::size_t start = i_;
    bool negative = eat('-');
    if (at('0')) ++i_;
    else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9')
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    else return false;
    std::string_view digits = s_.substr(start + (negative ? 1 : 0), i_ - start - (negative ? 1 : 0));
    whole = true;
    if (eat('.')) {
      whole = false;
      if (!digitsFollow()) return false;
    }
    if (at('e') || at('E')) {
      ++i_;
      whole = false;
      if (!eat('+')) eat('-');
      if (!digitsFollow()) return false;
    }
    if (!whole) return true;
    // Magnitudes up to 2^63 (which only a negative number may reach).
    uint64_t m = 0;
    for (char c : digits) {
      uint64_t d = uint64_t(c - '0');
      if (m > (uint64_t(1) << 63) / 10 || m * 10 > (uint64_t(1) << 63) - d) {
        whole = false;
        return true;
      }
      m = m * 10 + d;
    }
    if (!negative && m > uint64_t(std::numeric_limits<int64_t>::max())) whole = false;
    else v = negative ? int64_t(0 - m) : int64_t(m);
    return true;
  }
  bool digitsFollow() {
    std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  // Any value, checked and dropped.
  bool skip() {
    if (at('"')) return string(nullptr);
    if (at('{')) return object([this](std::string_view, bool& ok) { ok = skip(); });
    if (at('[')) return array([this](std::size_t) { return skip(); });
    if (word("true") || word("false") || word("null")) return true;
    bool whole;
    int64_t v;
    return number(whole, v);
  }

  // An object; each member's name goes to onMember, which reads the value (or skips it) and
  // says whether it read well.
  template <typename F>
  bool object(F onMember) {
    if (!eat('{')) return false;
    if (++depth_ > kMaxDepth) return false;
    space();
    if (!eat('}')) {
      std::string key;
      do {
        space();
        if (!string(&key)) return false;
        space();
        if (!eat(':')) return false;
        space();
        bool ok = false;
        onMember(key, ok);
        if (!ok) return false;
        space();
      } while (eat(','));
      if (!eat('}')) return false;
    }
    --depth_;
    return true;
  }

  template <typename F>
  bool array(F onElement) {
    if (!eat('[')) return false;
    if (++depth_ > kMaxDepth) return false;
    space();
    if (!eat(']')) {
      std::size_t n = 0;
      do {
        space();
        if (!onElement(n++)) return false;
        space();
      } while (eat(','));
      if (!eat(']')) return false;
    }
    --depth_;
    return true;
  }

  // One value of a known member: syntax errors fail at once; a value of the wrong kind only marks
  // the member, since a later duplicate of it may still put it right (the last one counts).
  // null resets the target, as a member that is absent.
  bool textValue(std::string& to, bool& wrong) {
    wrong = false;
    if (at('"')) return string(&to);
    if (word("null")) {
      to.clear();
      return true;
    }
    wrong = true;
    return skip();
  }
  bool boolValue(bool& to, bool& wrong) {
    wrong = false;
    if (word("true")) to = true;
    else if (word("false") || word("null")) to = false;
    else {
      wrong = true;
      return skip();
    }
    return true;
  }
  bool intValue(int64_t& to, bool& wrong) {
    wrong = false;
    if (word("null")) {
      to = 0;
      return true;
    }
    if (at('-') || (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')) {
      bool whole;
      int64_t v = 0;
      if (!number(whole, v)) return false;
      if (whole) to = v;
      wrong = !whole;
      return true;
    }
    wrong = true;
    return skip();
  }

  // Members of one record: each known member remembers whether its last value was of the wrong kind.
  template <std::size_t N>
  struct marks {
    bool wrong[N] = {};
    bool any() const {
      for (bool w : wrong)
        if (w) return true;
      return false;
    }
  };

  bool participant(ovP& p, bool& wrong) {
    wrong = false;
    if (word("null")) {
      p = {};
      return true;
    }
    if (!at('{')) {
      wrong = true;
      return skip();
    }
    marks<7> m;
    bool ok = object([&](std::string_view key, bool& read) {
      if (equalFold(key, "id")) read = textValue(p.ID, m.wrong[0]);
      else if (equalFold(key, "n")) read = textValue(p.N, m.wrong[1]);
      else if (equalFold(key, "a")) read = boolValue(p.A, m.wrong[2]);
      else if (equalFold(key, "s")) read = boolValue(p.S, m.wrong[3]);
      else if (equalFold(key, "me")) read = boolValue(p.Me, m.wrong[4]);
      else if (equalFold(key, "h")) read = intValue(p.H, m.wrong[5]);
      else if (equalFold(key, "av")) read = intValue(p.Av, m.wrong[6]);
      else read = skip();
    });
    wrong = m.any();
    return ok;
  }

  // The participant list: only the first ones are kept, but every entry must be well formed.
  bool participants(std::vector<ovP>& to, bool& wrong) {
    wrong = false;
    to.clear();
    if (word("null")) return true;
    if (!at('[')) {
      wrong = true;
      return skip();
    }
    ovP spare;
    return array([&](std::size_t n) {
      ovP* p = &spare;
      if (n < kMaxParticipants) p = &to.emplace_back();
      else spare = {};
      bool bad = false;
      if (!participant(*p, bad)) return false;
      wrong |= bad;
      return true;
    });
  }

};
}  // namespace

std::optional<ovState> ovJsonState(std::string_view payload) {
  ovState st;
  if (payload.empty()) return st;
  if (payload.size() > kMaxStateBytes) return std::nullopt;
  jsonReader reader(payload);
  if (!reader.state(st)) return std::nullopt;
  return st;
}

}  // namespace bh
