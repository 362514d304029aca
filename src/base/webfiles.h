#pragma once
// The six web files carried inside the program, generated from web/ at build time.
#include <cstddef>
#include <span>
#include <string_view>

namespace bh {

struct WebFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
  std::string_view bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

// In name order, as the installer writes them.
std::span<const WebFile> webFiles();

}  // namespace bh
