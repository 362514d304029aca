#pragma once
// Checks on a participant's picture before anything decodes it: its size as its own header gives
// it, so that a small file that unpacks into a huge bitmap is refused before the decoder
// allocates that bitmap.
#include <cstdint>
#include <optional>
#include <string_view>

namespace bh {

struct ovImageSize {
  uint32_t w = 0, h = 0;
  bool operator==(const ovImageSize&) const = default;
};

// The width and height of a PNG, JPEG, GIF or BMP file from its header; nullopt for any other
// format and for a header that is cut short or malformed. For a GIF, the largest of its screen
// and frames.
std::optional<ovImageSize> ovImageHeader(std::string_view bytes);

// A picture is drawn 96 x 96; sources up to this many pixels a side are plenty.
inline constexpr uint32_t kMaxPictureSide = 4096;
bool ovPictureSizeAllowed(ovImageSize s);

}  // namespace bh
