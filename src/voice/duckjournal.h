#pragma once
// The record of levels ducking has lowered. Windows keeps a session's level across program
// restarts and reboots, keyed by the session's identifier, so a level lowered and never put back
// stays lowered for good, and the next duck would take it for the original. The record is on disk
// before the first level goes down and is emptied only once every level is back; whatever a
// crash, End task or a vanished device leaves in it is put back at the next start.
#include <cstdint>
#include <functional>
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
  // The copy of the program that lowered it (duckStore::owner), empty when it did not say. While
  // that copy runs, the entry is its live duck, not a leftover: it puts the level back itself.
  std::string owner = {};
  bool operator==(const duckEntry&) const = default;
};

// The text of a journal: a header line, one line per entry, and a closing line with the count and
// a checksum of everything before it. An entry's owner is its line's last field, left out when
// empty (entries written before copies named themselves have none). Levels are the float's bits in hex, so they come back exact.
std::string duckJournalText(const std::vector<duckEntry>& entries);
// The entries of a journal's text; none at all when any part is malformed, cut short or altered,
// since a damaged record cannot say which levels are ours.
std::optional<std::vector<duckEntry>> parseDuckJournal(std::string_view text);

// Entries whose sessions are not seen are kept until they are: an entry whose session shows any
// level but the one set is dropped at once, so a stale one does no harm. Only the count is bounded,
// generously, and the oldest go first.
constexpr std::size_t duckKeepCount = 512;

// Levels within this of each other are the same level: Windows may hand a kept level back a bit
// off, and a person moves the mixer in steps of 1 %, far above it.
constexpr float duckTolerance = 1e-4f;
bool duckSameLevel(float a, float b);

// What reading the journal file gave.
struct duckLoad {
  bool failed = false;  // it is there but could not be read now (held by a scanner, a share gone)
  std::optional<std::string> text = {};  // none when there is no journal
};

// Where the journal lives, the lock two processes share around it, and the wall clock its entries
// are dated by.
class duckStore {
 public:
  virtual ~duckStore() = default;
  virtual duckLoad load() = 0;
  // Replaces the journal as a whole and durably (on disk before returning), or fails.
  virtual bool save(std::string_view text) = 0;
  virtual void clear() = 0;
  virtual std::int64_t now() = 0;
  // Held across each read-change-write, against the other copies of the program (one starting
  // while another shuts down). False when it could not be had in time.
  virtual bool acquire() { return true; }
  virtual void release() {}
  // This process as its entries name it, and whether the copy an entry names still runs. A copy
  // may still be ducking while another starts: the other's pass must not put those levels back
  // under it, nor take them for originals.
  virtual std::string owner() { return {}; }
  virtual bool running(std::string_view owner) {
    (void)owner;
    return false;
  }
};

class duckJournal {
 public:
  explicit duckJournal(duckStore& store) : store_(store) {}
  struct contents {
    std::vector<duckEntry> entries;
    bool damaged = false;     // text was read but fails its checks: it cannot say which levels are ours
    bool unreadable = false;  // the file could not be read now: left alone, and this pass skipped
  };
  contents read();
  // Writes the entries (the newest duckKeepCount), or removes the journal when there are none.
  // The first failure calls the unwritable notice.
  bool write(std::vector<duckEntry> entries);
  std::int64_t now() { return store_.now(); }
  std::string owner() { return store_.owner(); }
  // Whether the entry is a duck still under way, which its copy puts back itself: one of another
  // copy that still runs, or one of this process's while its worker holds levels lowered. Asked
  // and changed under a hold.
  bool live(const duckEntry& e);
  void ducking(bool on) { ducking_ = on; }
  // Said once per process when the journal cannot be written, since ducking then stops.
  void onUnwritable(std::function<void()> notice) { unwritable_ = std::move(notice); }

  // Holds this process's lock and the store's across one read-change-write; false when the
  // store's could not be had, and then nothing may be written.
  class hold {
   public:
    explicit hold(duckJournal& j) : j_(j), in_(j.lock_), owned_(j.store_.acquire()) {}
    ~hold() {
      if (owned_) j_.store_.release();
    }
    hold(const hold&) = delete;
    hold& operator=(const hold&) = delete;
    explicit operator bool() const { return owned_; }

   private:
    duckJournal& j_;
    std::lock_guard<std::mutex> in_;
    bool owned_;
  };

 private:
  duckStore& store_;
  std::mutex lock_;
  std::function<void()> unwritable_;
  bool warned_ = false;
  bool ducking_ = false;
};

// How putting one level back went: it was ours and is back; it was already back; the user set
// another level above ours, so it stays; it is below ours (another program ducking it too, which
// will put back our level): kept until a later scan shows; or the session would not answer (its
// device gone): kept.
enum class putBack { restored, back, userLevel, below, failed };
// Puts `orig` back when the session still has the level that was set.
putBack restoreLevel(duckVolume& v, float set, float orig);
// Whether the entry of a level that went this way is done with.
constexpr bool putBackDone(putBack p) { return p == putBack::restored || p == putBack::back || p == putBack::userLevel; }

// Entries left by an earlier run or an ended session, matched to the live sessions of a scan by
// identifier. An expired session (its program gone) is not a live one: what is set through it may
// not reach the level Windows keeps for the next start of the program.
class duckLeftovers {
 public:
  // Entries for which `live` holds belong to a copy that is still ducking: they are never put
  // back here and stay as they are.
  explicit duckLeftovers(std::vector<duckEntry> entries, const std::function<bool(const duckEntry&)>& live = {});
  // Puts back this session's entry when there is one.
  void visit(audioSession& s);
  // What stays: entries not seen, and entries whose session was not yet ours again.
  std::vector<duckEntry> remaining() const;

 private:
  enum class state { unseen, done, kept };
  std::vector<duckEntry> entries_;
  std::vector<state> states_;
};

// The journal's folder: the first candidate that is not on a network share (a profile there may
// be away when the levels must come back), else the first.
std::string duckJournalFolder(const std::vector<std::string>& candidates,
                              const std::function<bool(const std::string&)>& onRemoteDisk);
// A short key naming one journal file, the same for any spelling of its path's letter case: the
// name of the lock the copies of the program share around it.
std::string duckJournalKey(std::string_view path);

// The programs whose levels a journal still holds lowered, named for the user once the last pass
// that could put them back is over (the uninstaller's, before the journal goes with its folder):
// each program once, whatever the case of its name, in the order of the entries; an entry that
// names no program is left out.
std::vector<std::string> duckProgramsLeft(const std::vector<duckEntry>& entries);

// Puts back what a journal left behind for the live sessions of every active playback device, and
// keeps the rest, with the ducks still under way (duckJournal::live). A damaged journal is removed without touching any level; one that cannot be read
// now is left alone.
void duckReplay(audioSource& src, duckJournal& journal);

}  // namespace bh
