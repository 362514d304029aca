// targetFrom over arbitrary links and serverFromBaseName over arbitrary file names: a result is
// empty or an https voice address that resolves to itself again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/url.h"
#include "startup/target.h"

namespace {
void checkTarget(const std::string& t) {
  if (t.empty()) return;
  if (t.rfind("https://", 0) != 0) std::abort();
  // A target is stable: resolving it again gives the same text.
  if (bh::targetFromAddress(t) != t) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  checkTarget(bh::targetFrom(in));
  checkTarget(bh::targetFrom("zindrel://open/?u=" + in));
  checkTarget(bh::serverFromBaseName(in));
  return 0;
}
