#pragma once
// The voice helpers' tray notices, in the user's language (the languages of the program's message
// table; English for any other).
#include <string>
#include <string_view>

namespace bh {

enum class voiceNoticeKind {
  journalUnwritable,  // the record of lowered levels cannot be written: ducking has stopped
  keysBlocked,        // an elevated window has the focus: key reads return nothing there
};

std::string voiceNotice(std::string_view lang, voiceNoticeKind kind);

}  // namespace bh
