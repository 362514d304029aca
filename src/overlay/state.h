#pragma once
// What the overlay shows, and the four page messages that describe it: the state in line form
// ("ov:") and as JSON ("ov2:"), a participant's picture ("ov-av:") and a short note ("ov-note:").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bh {

// One participant.
struct ovP {
  std::string ID;   // the participant's key, and the key of the avatar cache
  std::string N;    // display name
  bool A = false;   // admin
  bool S = false;   // speaking
  bool Me = false;  // the local user; carried, nothing drawn depends on it
  int64_t H = 0;    // hue of the initials disc, in degrees
  int64_t Av = 0;   // non-zero: draw the cached picture when there is one
  bool operator==(const ovP&) const = default;
};

// What the overlay shows.
struct ovState {
  std::string Pos;     // screen position code
  std::string St;      // style: "pill", "card", "mini", "spot"
  std::string Ch;      // channel name
  int64_t Tot = 0;     // members in the channel
  std::string Now;     // caption of the spot style
  std::string On;      // word written after a member count
  std::vector<ovP> P;  // participants, at most kMaxParticipants, in the page's order
  bool operator==(const ovState&) const = default;
};

inline constexpr std::size_t kMaxParticipants = 8;
inline constexpr std::size_t kMaxPictureBytes = 600000;
// The longest picture message that can carry kMaxPictureBytes: its Base64 with line breaks, and
// room for the id, version and address prefix.
inline constexpr std::size_t kMaxPictureMessage = kMaxPictureBytes / 3 * 4 * 2 + 4096;
// A JSON state longer than this is refused unread: eight participants with long names, and even
// the page's whole member list of a large channel, take far less.
inline constexpr std::size_t kMaxStateBytes = 256 * 1024;

// Trimmed, and cut to 22 code points followed by "…" when longer.
std::string ovTrim(std::string_view s);
// 0..359 from the name's code points (invalid UTF-8 counts as U+FFFD).
int ovHue(std::string_view name);

// The line form: the position, then one speaker per line ("!" marks an admin). Names are not yet
// trimmed to length (ovApply does that).
ovState ovLineState(std::string_view payload);
// The JSON form; nullopt when the payload does not decode or is too long (the overlay then stays
// as it is). A lone surrogate escape or invalid UTF-8 in a string reads as U+FFFD.
std::optional<ovState> ovJsonState(std::string_view payload);

// "id|version|data address" of a picture message.
struct ovAvatarMsg {
  std::string id;
  int64_t ver = 0;
  std::string bytes;  // the decoded image file
};
// nullopt when the message is to be ignored: too few pieces, no id, bad Base64, too large.
std::optional<ovAvatarMsg> ovParseAvatar(std::string_view payload);

// "position\ntitle\ntext" of a note; missing pieces are empty.
struct ovNoteMsg {
  std::string pos, title, text;
};
ovNoteMsg ovParseNote(std::string_view payload);

}  // namespace bh
