#pragma once
// Windows path text, handled portably: cleaning, joining, the full-path test and the file address
// of a path. Start-up, the installer, the host's trust and the Steam switch all go through these.
#include <string>
#include <string_view>

namespace bh {

// Redundant separators and "." / ".." elements removed, "/" as "\"; the root ("C:\",
// "\\server\share\" or "\") is kept, and ".." never climbs above it.
std::string cleanPath(std::string_view path);

// a + "\" + b, without doubling a separator ("/" also counts as one at the end of a).
std::string joinPath(std::string a, std::string_view b);

// The length of the part of a path that cannot be created as a folder: "C:\" (or "C:"),
// "\\server\share\" (a share exists or not, it is never made), "\\?\C:\" and
// "\\?\UNC\server\share\", or "\"; 0 for a relative path. Either slash counts.
std::size_t rootLength(std::string_view path);

// The plain form of a full path given with the "\\?\" prefix: "\\?\C:\x" -> "C:\x",
// "\\?\UNC\server\share" -> "\\server\share". Also "UNC\server\share" (the share's path without
// "\\?\", as Wine names a program started from a share); anything else unchanged.
std::string plainPath(std::string_view path);

// The folder part of a path: what comes before its last "\" or "/", or empty text when it has
// none ("C:\a\b.exe" -> "C:\a", "b.exe" -> "").
std::string_view parentOf(std::string_view path);
// The part after the last "\" or "/": the whole path when it has none.
std::string_view fileNameOf(std::string_view path);
std::wstring_view fileNameOf(std::wstring_view path);

// "C:\..." or "\\server\share\..." (either slash): a path that names no current folder or drive.
bool isFullPath(std::string_view path);

// file:///C:/... (or file://server/share/...) address of a Windows path; backslashes become "/",
// the path is escaped.
std::string fileURLOfPath(std::string_view windowsPath);

}  // namespace bh
