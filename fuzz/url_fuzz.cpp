// The URL parser: never crashes, and what it writes out parses again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  auto u = bh::parseUrl(in);
  if (!u) return 0;
  std::string once = bh::urlString(*u);
  auto again = bh::parseUrl(once);
  if (!again) std::abort();
  if (bh::urlString(*again) != once) std::abort();
  (void)bh::parseQuery(u->rawQuery);
  auto decoded = bh::formDecode(bh::formEncode(in));
  if (!decoded || *decoded != in) std::abort();
  return 0;
}
