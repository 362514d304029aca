// The self-trailer reader over arbitrary file bytes: it must never read outside the file, and
// whatever it returns is a target (empty or an https voice address).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "startup/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  std::string t = bh::serverFromTrailer(file.size(), [&](uint64_t off, std::size_t n, char* out) {
    if (off > file.size() || n > file.size() - off) std::abort();  // a read outside the file
    file.copy(out, n, off);
    return true;
  });
  if (!t.empty() && (t.rfind("https://", 0) != 0 || t.find("/voice") == std::string::npos)) std::abort();
  return 0;
}
