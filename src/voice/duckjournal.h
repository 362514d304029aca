#pragma once
// The record of levels ducking has lowered. Windows keeps a session's level across program
// restarts and reboots, keyed by the session's identifier, so a level lowered and never put back
// stays lowered for good, and the next duck would take it for the original. The record is on disk
// before the first level goes down and is emptied only once every level is back; whatever a
// crash, End task or a vanished device leaves in it is put back at the next start.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bh {

class audioSession;
class audioSource;
class duckVolume;

// One lowered session.
struct duckEntry {
  std::string id = {};   // the session identifier, the same after its program restarts
  std::string exe = {};  // the program it belonged to, for whoever reads the file
  float orig = 0;   // the level it had
  float set = 0;    // the level it was lowered to
  std::int64_t since = 0;  // when, in seconds since 1970 (UTC)
  bool operator==(const duckEntry&) const = default;
};

// The text of a journal: a header line, one line per entry, and a closing line with the count and
// a checksum of everything before it. Levels are the float's bits in hex, so they come back exact.
std::string duckJournalText(const std::vector<duckEntry>& entries);
// The entries of a journal's text; none at all when any part is malformed, cut short or altered,
// since a damaged record cannot say which levels are ours.
std::optional<std::vector<duckEntry>> parseDuckJournal(std::string_view text);

// Entries whose sessions are not seen are kept this long, then given up.
constexpr std::int64_t duckKeepSeconds = 7 * 24 * 60 * 60;

// Where the journal lives and the wall clock its entries are dated by.
class duckStore {
 public:
  virtual ~duckStore() = default;
  virtual std::optional<std::string> load() = 0;  // none when there is no journal
  // Replaces the journal as a whole and durably (on disk before returning), or fails.
  virtual bool save(std::string_view text) = 0;
  virtual void clear() = 0;
  virtual std::int64_t now() = 0;
};

class duckJournal {
 public:
  explicit duckJournal(duckStore& store) : store_(store) {}
  struct contents {
    std::vector<duckEntry> entries;
    bool damaged = false;  // there was a journal but it could not be read
  };
  contents read();
  // Writes the entries, or removes the journal when there are none.
  bool write(const std::vector<duckEntry>& entries);
  std::int64_t now() { return store_.now(); }
  // Held across each read-change-write: the start's replay and the worker share the journal.
  std::mutex& lock() { return lock_; }

 private:
  duckStore& store_;
  std::mutex lock_;
};

// How putting one level back went: it was ours and is back; the user changed it while it was
// lowered, so it stays; or the session would not answer (its device gone), so the entry stays.
enum class putBack { restored, userLevel, failed };
// Puts `orig` back when the session still has exactly the level that was set: the volume reports
// what was last set on it, so any other level is the user's.
putBack restoreLevel(duckVolume& v, float set, float orig);

// Entries left by an earlier run, matched to the sessions of a scan by identifier.
class duckLeftovers {
 public:
  explicit duckLeftovers(std::vector<duckEntry> entries);
  // Puts back this session's entry when there is one; false when its restore failed, so the
  // session still holds a lowered level.
  bool visit(audioSession& s, const std::string& id);
  // What stays: entries whose restore failed, and unseen entries younger than duckKeepSeconds.
  std::vector<duckEntry> remaining(std::int64_t now) const;

 private:
  enum class state { unseen, done, failed };
  std::vector<duckEntry> entries_;
  std::vector<state> states_;
};

// Puts back what a journal left behind for the sessions there are now, and keeps the rest. A
// damaged journal is removed without touching any level.
void duckReplay(audioSource& src, duckJournal& journal);

}  // namespace bh
