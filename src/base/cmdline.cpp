/*
 * Builds command lines, filters PATH values and edits environment lists, working on strings alone
 * without calling the system. commandLine quotes the program itself and passes each argument
 * through quoteArg. cmdCommandLine calls it with no arguments, so both kinds of line check and
 * quote the program alike.
 */
#include "base/cmdline.h"

#include "base/path.h"
#include "base/text.h"

namespace bh {

std::string quoteArg(std::string_view arg) {
  // An empty argument must be quoted, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them: then each one needs its own escape.
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  // These stand before the closing quote: one trailing backslash is written as two, since a single
  // one would escape that quote.
  out.append(slashes * 2, '\\');
  out += '"';
  return out;
}

std::optional<std::string> commandLine(std::string_view program, const Args& args) {
  // The length is given because the NUL would otherwise end the literal.
  if (program.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) return std::nullopt;
  std::string line = "\"" + std::string(program) + "\"";
  for (const std::string& a : args) {
    if (a.find('\0') != std::string::npos) return std::nullopt;
    line += ' ';
    line += quoteArg(a);
  }
  return line;
}

std::optional<std::string> cmdCommandLine(std::string_view program, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  auto line = commandLine(program, {});
  if (!line) return std::nullopt;
  return *line + " /c " + std::string(text);
}

std::vector<std::string> searchFolders(std::string_view pathValue) {
  std::vector<std::string> folders;
  while (!pathValue.empty()) {
    std::size_t end = pathValue.find(';');
    std::string_view entry = trimSpace(pathValue.substr(0, end));
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = trimSpace(entry.substr(1, entry.size() - 2));
    if (isFullPath(entry)) folders.emplace_back(entry);
    if (end == std::string_view::npos) break;
    pathValue.remove_prefix(end + 1);
  }
  return folders;
}

std::vector<std::string> changedEnvironment(std::vector<std::string> entries, const std::vector<EnvChange>& changes) {
  for (const EnvChange& c : changes) {
    bool found = false;
    for (auto it = entries.begin(); it != entries.end();) {
      std::string_view e = *it;
      // The '=' must follow the name directly: for PATH, "Path=x" matches and "PATHEXT=x" does
      // not.
      bool same = !e.starts_with('=') && e.size() > c.name.size() && e[c.name.size()] == '=' &&
                  equalFold(e.substr(0, c.name.size()), c.name);
      if (!same) {
        ++it;
      } else if (c.value && !found) {
        *it++ = c.name + "=" + *c.value;
        found = true;
      } else {
        // Reached for a removal, and for duplicates after the first match was replaced.
        it = entries.erase(it);
      }
    }
    if (c.value && !found) entries.push_back(c.name + "=" + *c.value);
  }
  return entries;
}

}  // namespace bh
