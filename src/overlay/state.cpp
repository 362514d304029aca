#include "overlay/state.h"

#include <limits>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/text.h"
#include "overlay/unicode.h"

namespace bh {

std::string ovTrim(std::string_view s) {
  s = trimSpace(s);
  std::u32string cps = codePoints(s);
  if (cps.size() <= 22) return std::string(s);
  cps.resize(22);
  return fromCodePoints(cps) + "\u2026";
}

int ovHue(std::string_view name) {
  int64_t h = 0;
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
    std::string_view line = trimSpace(payload.substr(start, end == std::string_view::npos ? end : end - start));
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

namespace {
using json = nlohmann::ordered_json;

// Each reader leaves its target alone for null (an absent value) and fails on a wrong type.
bool readText(const json& v, std::string& out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool readBool(const json& v, bool& out) {
  if (v.is_null()) return true;
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

// Whole numbers only: a fraction, an exponent form or a value outside 64 bits fails.
bool readInt(const json& v, int64_t& out) {
  if (v.is_null()) return true;
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    out = v.get<int64_t>();
    return true;
  }
  if (v.is_number_unsigned() && v.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max())) {
    out = int64_t(v.get<uint64_t>());
    return true;
  }
  return false;
}

bool readParticipants(const json& v, std::vector<ovP>& out);

// Where one member of a JSON object goes: its name (matched in any letter case) and its target.
struct member {
  std::string_view key;
  std::variant<std::string*, bool*, int64_t*, std::vector<ovP>*> to;
};

bool readValue(const json& v, std::string* to) { return readText(v, *to); }
bool readValue(const json& v, bool* to) { return readBool(v, *to); }
bool readValue(const json& v, int64_t* to) { return readInt(v, *to); }
bool readValue(const json& v, std::vector<ovP>* to) { return readParticipants(v, *to); }

// Reads each known member of an object, in the object's order (a later duplicate wins); unknown
// members are skipped, and a known one of the wrong kind fails the whole object.
bool readMembers(const json& object, std::initializer_list<member> members) {
  for (const auto& [key, val] : object.items()) {
    for (const member& m : members) {
      if (!equalFold(key, m.key)) continue;
      if (!std::visit([&](auto* to) { return readValue(val, to); }, m.to)) return false;
      break;
    }
  }
  return true;
}

bool readParticipant(const json& v, ovP& p) {
  if (v.is_null()) return true;
  if (!v.is_object()) return false;
  return readMembers(v, {{"id", &p.ID}, {"n", &p.N}, {"a", &p.A}, {"s", &p.S}, {"me", &p.Me}, {"h", &p.H},
                         {"av", &p.Av}});
}

bool readParticipants(const json& v, std::vector<ovP>& out) {
  if (v.is_null()) return true;
  if (!v.is_array()) return false;
  std::vector<ovP> list(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!readParticipant(v[i], list[i])) return false;
  out = std::move(list);
  return true;
}
}  // namespace

std::optional<ovState> ovJsonState(std::string_view payload) {
  ovState st;
  if (payload.empty()) return st;
  json doc = json::parse(payload, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  if (!readMembers(doc, {{"pos", &st.Pos}, {"st", &st.St}, {"ch", &st.Ch}, {"tot", &st.Tot}, {"now", &st.Now},
                         {"on", &st.On}, {"p", &st.P}}))
    return std::nullopt;
  if (st.P.size() > kMaxParticipants) st.P.resize(kMaxParticipants);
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
  if (b64.size() % 4 == 0 && b64.size() / 4 * 3 - pad > kMaxPictureBytes) return std::nullopt;
  auto bytes = base64Decode(b64);
  if (!bytes || bytes->size() > kMaxPictureBytes) return std::nullopt;
  m.bytes = std::move(*bytes);

  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (char c : payload.substr(bar1 + 1, bar2 - bar1 - 1)) {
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
  if (b != std::string_view::npos) n.text = std::string(payload.substr(b + 1));
  return n;
}

}  // namespace bh
