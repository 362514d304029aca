/*
 * Chooses the browser profile's folder and recognises share paths by their leading slashes; the
 * caller supplies the test for remote folders.
 */
#include "host/profile.h"

#include "base/identity.h"
#include "base/path.h"

namespace bh {

namespace {
bool slash(char c) { return c == '\\' || c == '/'; }
}  // namespace

bool uncPath(std::string_view path) {
  std::string plain = plainPath(path);
  // The size test keeps plain[2] in range, and a third slash in a row means no server name
  // follows.
  return plain.size() > 2 && slash(plain[0]) && slash(plain[1]) && !slash(plain[2]);
}

std::string userDataFolder(const std::string& base, const std::vector<std::string>& localRoots,
                           const std::function<bool(std::string_view)>& remote) {
  if (!remote(base)) return joinPath(base, "webview");
  for (const std::string& root : localRoots)
    if (isFullPath(root) && !remote(root)) return joinPath(joinPath(root, kProduct), "webview");
  return joinPath(base, "webview");
}

}  // namespace bh
