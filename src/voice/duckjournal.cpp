/*
 * Keeps the record of lowered audio levels as checksummed text and uses it to put those levels
 * back. A pass takes a duckJournal::hold, reads the entries, lets duckLeftovers match them to live
 * sessions by identifier, and writes back what remains. restoreLevel decides from a session's
 * present level whether an entry is finished. The journal's methods take no lock themselves, so
 * the caller's hold must span the whole read, change and write; a second hold on the same thread
 * would block on the same mutex.
 */
#include "voice/duckjournal.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "base/text.h"
#include "voice/ducking.h"

namespace bh {

namespace {

// Text that does not begin with exactly these bytes counts as damaged, so changing them makes
// duckReplay remove existing journals without putting their levels back.
constexpr std::string_view kHeader = "brenthollow ducked levels 1\n";

std::uint32_t fnv1a(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  // The unsigned char matters: a negative char would spread its sign over the upper bits and
  // change the sum for bytes above 0x7f.
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

std::string hex8(std::uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s(8, '0');
  // Fills from the right, so the leading zeros stay and the width is fixed: 255 gives "000000ff".
  for (int i = 7; i >= 0; --i, v >>= 4) s[i] = digits[v & 15];
  return s;
}

std::optional<std::uint32_t> parseHex8(std::string_view s) {
  if (s.size() != 8) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  // from_chars stops quietly at the first character that is not a digit, so the end is checked
  // too. Eight hex digits cannot overflow 32 bits.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  for (char c : s)
    if (c >= 'A' && c <= 'F') return std::nullopt;  // written in lower case only
  return v;
}

// Fields are separated by single spaces, so spaces, line ends and "%" itself are written as
// "%XX"; identifiers hold "%" and paths hold spaces.
std::string escape(std::string_view s) {
  // For example, "a b%" becomes "a%20b%25". Bytes from 0x80 up pass through unchanged.
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c <= 0x20 || c == '%' || c == 0x7f) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    unsigned v = 0;
    // Both digits must lie inside the text, since from_chars below is given a fixed range of two
    // characters.
    if (i + 2 >= s.size()) return std::nullopt;
    auto [end, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
    if (ec != std::errc() || end != s.data() + i + 3) return std::nullopt;
    out += static_cast<char>(v);
    i += 2;
  }
  return out;
}

std::optional<float> parseLevel(std::string_view s) {
  auto bits = parseHex8(s);
  if (!bits) return std::nullopt;
  // Undoes the bit_cast in duckJournalText: 3f000000 is 0.5 and 3f800000 is 1.0.
  float f = std::bit_cast<float>(*bits);
  if (!(f >= 0.0f && f <= 1.0f)) return std::nullopt;  // also refuses NaN
  return f;
}

std::optional<std::int64_t> parseCount(std::string_view s) {
  std::int64_t v = 0;
  if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Two spaces in a row yield an empty field. An entry with an empty exe is written that way, and
// its later fields keep their positions.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t sp = line.find(' ', start);
    out.push_back(line.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
    if (sp == std::string_view::npos) return out;
    start = sp + 1;
  }
}

std::optional<duckEntry> parseEntry(std::string_view line) {
  auto f = fields(line);
  // The order here must match duckJournalText: orig, set, since, exe, id and, when there is one,
  // owner.
  if (f.size() != 5 && f.size() != 6) return std::nullopt;
  auto orig = parseLevel(f[0]), set = parseLevel(f[1]);
  auto since = parseCount(f[2]);
  auto exe = unescape(f[3]), id = unescape(f[4]);
  auto owner = f.size() == 6 ? unescape(f[5]) : std::string();
  if (!orig || !set || !since || !exe || !id || id->empty() || !owner) return std::nullopt;
  if (f.size() == 6 && owner->empty()) return std::nullopt;  // written only when there is one
  return duckEntry{*id, *exe, *orig, *set, *since, *owner};
}

}  // namespace

std::string duckJournalText(const std::vector<duckEntry>& entries) {
  std::string body(kHeader);
  for (const duckEntry& e : entries)
    body += hex8(std::bit_cast<std::uint32_t>(e.orig)) + " " + hex8(std::bit_cast<std::uint32_t>(e.set)) + " " +
            std::to_string(e.since) + " " + escape(e.exe) + " " + escape(e.id) +
            (e.owner.empty() ? "" : " " + escape(e.owner)) + "\n";
  // The sum covers the header and every entry line with its line end, but not this closing line.
  return body + "end " + std::to_string(entries.size()) + " " + hex8(fnv1a(body)) + "\n";
}

std::optional<std::vector<duckEntry>> parseDuckJournal(std::string_view text) {
  if (!text.starts_with(kHeader) || !text.ends_with('\n')) return std::nullopt;
  // The search starts at the line end before "end", so with no entries it finds the header's own
  // and the body is just the header.
  std::size_t endLine = text.rfind("\nend ", text.size() - 1);
  if (endLine == std::string_view::npos) return std::nullopt;
  std::string_view body = text.substr(0, endLine + 1);
  auto close = fields(text.substr(endLine + 1, text.size() - endLine - 2));
  if (close.size() != 3 || close[0] != "end") return std::nullopt;
  auto count = parseCount(close[1]);
  auto sum = parseHex8(close[2]);
  if (!count || !sum || *sum != fnv1a(body)) return std::nullopt;
  std::vector<duckEntry> out;
  std::string_view rest = body.substr(kHeader.size());
  while (!rest.empty()) {
    // A line end is always found: the body ends with one, and each turn removes a whole line.
    std::size_t nl = rest.find('\n');
    auto e = parseEntry(rest.substr(0, nl));
    if (!e) return std::nullopt;
    out.push_back(std::move(*e));
    rest.remove_prefix(nl + 1);
  }
  if (static_cast<std::int64_t>(out.size()) != *count) return std::nullopt;
  return out;
}

bool duckSameLevel(float a, float b) { return std::fabs(a - b) <= duckTolerance; }

duckJournal::contents duckJournal::read() {
  auto got = store_.load();
  if (got.failed) return {{}, false, true};
  // No journal is the normal state when nothing is lowered, and is neither damaged nor unreadable.
  if (!got.text) return {};
  auto entries = parseDuckJournal(*got.text);
  if (!entries) return {{}, true};
  return {std::move(*entries), false};
}

bool duckJournal::write(std::vector<duckEntry> entries) {
  if (entries.empty()) {
    store_.clear();
    return true;
  }
  if (entries.size() > duckKeepCount) {
    // The newest stay, in their order.
    std::vector<std::int64_t> since;
    for (const auto& e : entries) since.push_back(e.since);
    // Works on a copy of the times because nth_element reorders what it is given; the entries must
    // keep their order.
    std::nth_element(since.begin(), since.end() - duckKeepCount, since.end());
    std::int64_t cut = *(since.end() - duckKeepCount);
    std::size_t atCut = std::count(since.end() - duckKeepCount, since.end(), cut);
    std::vector<duckEntry> kept;
    for (auto& e : entries)
      if (e.since > cut || (e.since == cut && atCut-- > 0)) kept.push_back(std::move(e));
    entries = std::move(kept);
  }
  // duckWorker::duck lowers nothing when this fails, so no level goes down without a record.
  if (store_.save(duckJournalText(entries))) return true;
  if (!warned_ && unwritable_) unwritable_();
  warned_ = true;
  return false;
}

bool duckJournal::live(const duckEntry& e) {
  if (e.owner.empty()) return false;
  // This process's own entries are live only while its worker holds levels; after a restore, those
  // still on record are leftovers for the next pass.
  if (e.owner == store_.owner()) return ducking_;
  return store_.running(e.owner);
}

putBack restoreLevel(duckVolume& v, float set, float orig) {
  auto level = v.get();
  if (!level) return putBack::failed;
  // With set 0.2 and orig 0.8, a level of 0.2 is raised to 0.8, 0.8 is already back, 0.5 is the
  // user's choice and 0.1 is below ours, so its entry is kept.
  if (duckSameLevel(*level, set)) return v.set(orig) ? putBack::restored : putBack::failed;
  if (duckSameLevel(*level, orig)) return putBack::back;
  return *level < set ? putBack::below : putBack::userLevel;
}

// entries_ is declared before states_, so it is already filled when its size is taken. Entries
// marked kept here are never picked by visit.
duckLeftovers::duckLeftovers(std::vector<duckEntry> entries, const std::function<bool(const duckEntry&)>& live)
    : entries_(std::move(entries)), states_(entries_.size(), state::unseen) {
  for (std::size_t i = 0; live && i < entries_.size(); ++i)
    if (live(entries_[i])) states_[i] = state::kept;
}

void duckLeftovers::visit(audioSession& s) {
  if (s.expired()) return;
  std::string id = s.identifier();
  if (id.empty()) return;
  // Several sessions may share an identifier (two copies of one program): each takes an entry of
  // its identifier, the one whose lowered level it still has when there is one.
  std::optional<std::size_t> pick;
  std::unique_ptr<duckVolume> vol;
  std::optional<float> level;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (states_[i] != state::unseen || entries_[i].id != id) continue;
    // The first unseen match is the fallback, and the volume is fetched just once, for it. With
    // entries set to 0.2 and 0.4 under one identifier, a session at 0.4 takes the second and
    // leaves the first for another session.
    if (!pick) {
      vol = s.volume();
      level = vol ? vol->get() : std::nullopt;
      pick = i;
    }
    if (level && duckSameLevel(*level, entries_[i].set)) {
      pick = i;
      break;
    }
  }
  if (!pick) return;
  bool done = vol && putBackDone(restoreLevel(*vol, entries_[*pick].set, entries_[*pick].orig));
  // A failed attempt is marked kept rather than unseen, so no other session in this pass takes the
  // entry, yet remaining() still returns it.
  states_[*pick] = done ? state::done : state::kept;
}

std::vector<duckEntry> duckLeftovers::remaining() const {
  std::vector<duckEntry> out;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (states_[i] != state::done) out.push_back(entries_[i]);
  return out;
}

std::string duckJournalFolder(const std::vector<std::string>& candidates,
                              const std::function<bool(const std::string&)>& onRemoteDisk) {
  for (const auto& c : candidates)
    if (!c.empty() && !onRemoteDisk(c)) return c;
  // The fallback is the first candidate even when it is remote or empty.
  return candidates.empty() ? std::string() : candidates.front();
}

std::string duckJournalKey(std::string_view path) {
  std::string folded(path);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return hex8(fnv1a(folded));
}

std::vector<std::string> duckProgramsLeft(const std::vector<duckEntry>& entries) {
  std::vector<std::string> names;
  for (const duckEntry& e : entries) {
    // The first spelling met is the one returned: "Game.exe" followed by "GAME.EXE" gives only
    // "Game.exe".
    auto same = [&](const std::string& n) { return equalFold(n, e.exe); };
    if (!e.exe.empty() && std::none_of(names.begin(), names.end(), same)) names.push_back(e.exe);
  }
  return names;
}

void duckReplay(audioSource& src, duckJournal& journal) {
  duckJournal::hold held(journal);
  if (!held) return;  // another copy is at it: its own pass or the next start does this one
  auto j = journal.read();
  if (j.unreadable) return;
  if (j.damaged) {
    // An empty list makes write clear the store.
    journal.write({});
    return;
  }
  if (j.entries.empty()) return;
  duckLeftovers left(std::move(j.entries), [&](const duckEntry& e) { return journal.live(e); });
  src.everySession([&](audioSession& s) { left.visit(s); });
  // Written only after the levels are set: if the process dies in between, the old entries remain,
  // and the next replay finds those levels already back and drops them.
  journal.write(left.remaining());
}

}  // namespace bh
