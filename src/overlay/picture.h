#pragma once
// Checks on a participant's picture before anything decodes it: its size as its own header gives
// it, and the parts of the file that make a decoder work or allocate far beyond the picture's
// worth, so that a small file that unpacks into a huge bitmap, or keeps the decoder busy for a
// minute, is refused before the decoder sees it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace bh {

struct ovImageSize {
  uint32_t w = 0, h = 0;
  bool operator==(const ovImageSize&) const = default;
};

// What the header check read from a file.
struct ovImageInfo {
  ovImageSize size;
  // JPEG: the scans (start-of-scan markers) in the whole file. A progressive file with thousands
  // of tiny scans keeps a decoder busy for seconds to minutes.
  uint32_t scans = 0;
  // JPEG: the EXIF orientation (1 to 8; 1, upright, when the file has none or an unknown value).
  uint32_t orientation = 1;
  // PNG: the longest iCCP, zTXt or iTXt chunk, which the decoder unpacks or keeps in memory.
  uint32_t largestAncillary = 0;
  bool operator==(const ovImageInfo&) const = default;
};

// The facts of a PNG, JPEG, GIF or BMP file from its header (and, for JPEG and PNG, from walking
// its segments or chunks); nullopt for any other format and for a header that is cut short or
// malformed. For a GIF, the size is the largest of its screen and frames.
std::optional<ovImageInfo> ovImageHeader(std::string_view bytes);

// A picture is drawn 96 x 96 (150 px at 150 %); sources up to this many pixels a side are plenty.
inline constexpr uint32_t kMaxPictureSide = 1024;
inline constexpr uint32_t kMaxPictureScans = 64;
inline constexpr uint32_t kMaxAncillaryChunk = 64 * 1024;
bool ovPictureSizeAllowed(ovImageSize s);
// Whether a file with these facts may be decoded.
bool ovPictureAllowed(const ovImageInfo& info);

// How the decoded pixels are turned so that the picture stands as the camera meant it: clockwise
// quarter turns, then a mirror of the columns. Its number in the system's rotate-and-flip list
// is quarters + 4 * mirror.
struct ovTurn {
  int quarters = 0;
  bool mirror = false;
  bool operator==(const ovTurn&) const = default;
};
ovTurn ovOrientationTurn(uint32_t orientation);

}  // namespace bh
