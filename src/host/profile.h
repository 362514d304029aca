#pragma once
// Where the runtime keeps the program's browser profile (its user-data folder).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bh {

// "\\server\share\..." or "\\?\UNC\server\share\..." (either slash).
bool uncPath(std::string_view path);

// "webview" in the program's folder `base`, unless `remote` says that folder is on a network
// share: the runtime's documentation warns against a user-data folder on a network drive
// (slowdowns, crashes, lost data; "Manage user data folders" on Microsoft Learn). Then the first
// local folder of `localRoots` (the user's local application data as the system knows it) holds
// it, as <root>\Brenthollow\webview; with none, it stays in `base`.
std::string userDataFolder(const std::string& base, const std::vector<std::string>& localRoots,
                           const std::function<bool(std::string_view)>& remote);

}  // namespace bh
