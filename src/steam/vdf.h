#pragma once
// A reader and editor for the Steam client's text settings (Valve's KeyValues text format), made
// for one job: find the launch options of app "10" in a localconfig.vdf and add the window
// arguments. The editor splices new text in at the located positions, so every other byte of the
// file stays exactly as Steam wrote it. Everything here is pure: text in, text out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bh {

// One token: a quoted string ('s') or a brace ('{', '}').
struct vdfTok {
  std::ptrdiff_t start;  // offset of the opening quote or of the brace
  std::ptrdiff_t end;    // offset just past the closing quote (or the text's end), or brace + 1
  const char* data;      // the value's bytes (see val)
  std::uint32_t size;
  std::uint8_t kind;
  bool unclosed = false;  // a string that runs to the text's end with no closing quote

  // For a string, its content with escapes resolved; empty for a brace.
  std::string_view val() const { return {data, size}; }
};

// The tokens of one text, in text order. A string's value points into the lexed text (a string
// without escapes) or into this list's store (one with escapes), so the text must outlive the
// list. Move-only: the store's blocks move with it, a copy would still point at the original's.
struct vdfToks {
  std::vector<vdfTok> toks;
  std::vector<std::unique_ptr<char[]>> blocks;  // the store: unescaped values, in blocks that never move
  std::size_t blockUsed = 0, blockSize = 0;

  vdfToks() = default;
  vdfToks(vdfToks&&) = default;
  vdfToks& operator=(vdfToks&&) = default;
  vdfToks(const vdfToks&) = delete;
  vdfToks& operator=(const vdfToks&) = delete;
};

// Texts of 4 GiB or more give no tokens.
vdfToks vdfLex(std::string_view text);

// The value token of a "LaunchOptions" key, with its content copied out of the token list.
struct vdfOpts {
  std::ptrdiff_t start = 0;
  std::ptrdiff_t end = 0;
  std::string val;
  // Closed, and on one line. A value without its closing quote, or one that runs over a line end,
  // is where the text was cut or mangled: what follows it is no longer where the tokens say, and
  // replacing it would swallow the braces after it. No place to edit.
  bool sound = true;
};

struct vdfLoc {
  std::ptrdiff_t appsEnd = -1;  // "}" closing the first apps block directly inside a "steam" block
  std::ptrdiff_t appEnd = -1;   // "}" closing the first block "10" directly inside such an apps block
  std::optional<vdfOpts> opts;  // the last "LaunchOptions" value directly inside such a block "10"
  // A key without a value stood right before the brace at appsEnd / appEnd. Text inserted there
  // would be read as that key's value, so such a brace is no place to insert.
  bool appsAfterKey = false;
  bool appAfterKey = false;
};

vdfLoc vdfLocate(std::string_view text);

// The window arguments, in the order they are appended.
inline constexpr std::string_view vdfWindowArgs = "-window -noborder +m_rawinput 0";

// True when the launch options already carry the window arguments (any order and case, with "0"
// right after "+m_rawinput").
bool hasFlags(std::string_view opts);
// The options without any window-mode or raw-input arguments, then the window arguments.
std::string mergeFlags(std::string_view opts);
// A quoted VDF string: backslashes doubled, quotes escaped.
std::string vdfQuote(std::string_view s);
// The whole new text of a localconfig.vdf with the window arguments in place, or empty text when
// the file has no place for them (no apps block, or launch options that are not sound).
std::string vdfApply(std::string_view text);

}  // namespace bh
