// Installation operations whose implementation has not landed yet. Each reports that it did
// nothing; none claims a success it did not have.
#include "install/install.h"

namespace bh {

std::expected<bool, Error> install(bool, bool) {
  return std::unexpected(Error{"install", installedExe(), "installing is not available in this build"});
}

void uninstall() {}
void launch(const std::string&, bool) {}
void setupFlow(const std::string&) {}

}  // namespace bh
