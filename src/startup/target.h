#pragma once
// Where one start's target server comes from: a protocol link, the program's own file name,
// or the trailer at the end of its own file. Every source goes through targetFrom.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bh {

inline constexpr std::string_view kLinkPrefix = "zindrel://open/?u=";

// The voice-page address carried by a "zindrel:" link, normalised, or empty.
std::string targetFrom(std::string_view link);
// targetFrom of a protocol link made for this address.
std::string targetFromAddress(std::string_view address);

// The server named in an executable's base file name: "[host-number]" with a dotted host.
std::string serverFromBaseName(std::string_view baseName);

// Reads `size` bytes at `offset` of the program's file into `out`; false on failure.
using ReadAt = std::function<bool(uint64_t offset, std::size_t size, char* out)>;
// The server named by the trailer of a file of `fileSize` bytes, or empty.
std::string serverFromTrailer(uint64_t fileSize, const ReadAt& readAt);
// The launcher page's address with "#open=" and the form-encoded target when there is one.
std::string openURLOf(std::string_view launcherURL, std::string_view target);

}  // namespace bh
