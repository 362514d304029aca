#pragma once
// Windows command lines for child processes, built so that each program receives its arguments
// exactly: programs that split their command line by the usual rules (CommandLineToArgvW and the
// C runtimes) get every argument back unchanged, and cmd.exe gets the text after "/c" verbatim.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bh {

using Args = std::vector<std::string>;

// One argument as it must appear on a command line: unchanged when it needs no quotes, otherwise
// in double quotes with backslashes doubled before every quote and before the closing quote.
std::string quoteArg(std::string_view arg);
// The program path in double quotes (its own splitting rule knows no escapes), then each argument.
// Empty when the program path holds a double quote or an argument holds a NUL: no such line exists.
std::optional<std::string> commandLine(std::string_view program, const Args& args);
// "<program>" /c <text>: cmd.exe carries out what follows "/c " as written, so the text is not quoted.
std::optional<std::string> cmdCommandLine(std::string_view program, std::string_view text);

// The folders of a PATH value where a system tool may be looked up: full paths only (an empty or
// relative entry would mean the current folder), surrounding blanks and quotes removed.
std::vector<std::string> searchFolders(std::string_view pathValue);

// One change to a child's environment: the variable set to a value, or removed (no value).
struct EnvChange {
  std::string name;
  std::optional<std::string> value;
};
// A copy of an environment ("NAME=value" entries in their order) with the changes made: a changed
// variable keeps its place, a new one goes to the end, names match without regard to ASCII case.
// Entries whose name starts with "=" (the per-drive current folders) are kept as they are.
std::vector<std::string> changedEnvironment(std::vector<std::string> entries, const std::vector<EnvChange>& changes);

}  // namespace bh
