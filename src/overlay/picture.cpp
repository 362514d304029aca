#include "overlay/picture.h"

#include <algorithm>

namespace bh {

namespace {
struct bytesAt {
  std::string_view s;
  bool has(std::size_t at, std::size_t n) const { return at <= s.size() && s.size() - at >= n; }
  uint32_t u8(std::size_t at) const { return uint8_t(s[at]); }
  uint32_t be16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
  uint32_t le16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
  uint32_t be32(std::size_t at) const { return be16(at) << 16 | be16(at + 2); }
  uint32_t le32(std::size_t at) const { return le16(at) | le16(at + 2) << 16; }
};

// The first chunk of a PNG file is its header, IHDR. The other chunks are walked by their
// lengths up to IEND (or the end of what there is) for the longest of those a decoder unpacks or
// keeps whole.
std::optional<ovImageInfo> png(bytesAt b) {
  if (!b.has(0, 24) || b.s.substr(12, 4) != "IHDR") return std::nullopt;
  ovImageInfo info;
  info.size = {b.be32(16), b.be32(20)};
  std::size_t i = 8;
  while (b.has(i, 8)) {
    uint32_t len = b.be32(i);
    std::string_view type = b.s.substr(i + 4, 4);
    if (type == "IEND") break;
    if (type == "iCCP" || type == "zTXt" || type == "iTXt") info.largestAncillary = std::max(info.largestAncillary, len);
    i += 12 + std::size_t(len);  // length, type, data, CRC
  }
  return info;
}

// The EXIF orientation in an APP1 segment's body: "Exif" and two zero bytes, then a TIFF header
// (byte order, 42, the offset of the first directory) and the first directory's entries of 12
// bytes each: tag, type, count, value. Orientation is tag 0x0112, one SHORT held in the value.
uint32_t exifOrientation(std::string_view body) {
  if (!body.starts_with(std::string_view("Exif\0\0", 6))) return 1;
  std::string_view tiff = body.substr(6);
  bytesAt t{tiff};
  if (!t.has(0, 8)) return 1;
  bool little = tiff.starts_with("II");
  if (!little && !tiff.starts_with("MM")) return 1;
  auto u16 = [&](std::size_t at) { return little ? t.le16(at) : t.be16(at); };
  auto u32 = [&](std::size_t at) { return little ? t.le32(at) : t.be32(at); };
  if (u16(2) != 42) return 1;
  std::size_t dir = u32(4);
  if (!t.has(dir, 2)) return 1;
  uint32_t entries = u16(dir);
  for (uint32_t e = 0; e < entries; ++e) {
    std::size_t at = dir + 2 + std::size_t(e) * 12;
    if (!t.has(at, 12)) return 1;
    if (u16(at) != 0x0112) continue;
    uint32_t v = u16(at + 8);
    return u16(at + 2) == 3 && v >= 1 && v <= 8 ? v : 1;
  }
  return 1;
}

// Past the frame header the file is walked to its end, counting the scans: segments by their
// lengths, a scan's coded data up to the next marker that is not a stuffed byte or a restart.
// Bytes where a marker should stand are skipped to the next marker, as decoders resynchronise.
uint32_t jpegScans(bytesAt b, std::size_t i) {
  uint32_t scans = 0;
  while (i < b.s.size()) {
    if (b.u8(i) != 0xFF) {
      ++i;
      continue;
    }
    if (!b.has(i, 2)) break;
    uint32_t m = b.u8(i + 1);
    if (m == 0xFF) {
      ++i;
      continue;
    }
    i += 2;
    if (m == 0xD9) break;
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;
    if (!b.has(i, 2)) break;
    i += b.be16(i);
    if (m != 0xDA) continue;
    ++scans;
    // The coded data: 0xFF is followed by 0x00 (a stuffed byte) or a restart marker inside it.
    while (b.has(i, 2) && !(b.u8(i) == 0xFF && b.u8(i + 1) != 0x00 && !(b.u8(i + 1) >= 0xD0 && b.u8(i + 1) <= 0xD7))) ++i;
    if (!b.has(i, 2)) break;
  }
  return scans;
}

// The size stands in the first start-of-frame segment; segments before it are skipped by their
// lengths (and an EXIF segment among them read for the orientation).
std::optional<ovImageInfo> jpeg(bytesAt b) {
  ovImageInfo info;
  std::size_t i = 2;
  while (b.has(i, 2)) {
    if (b.u8(i) != 0xFF) return std::nullopt;
    uint32_t m = b.u8(i + 1);
    if (m == 0xFF) {  // fill byte before a marker
      ++i;
      continue;
    }
    i += 2;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;  // markers without a segment
    if (m == 0xD9 || m == 0xDA || !b.has(i, 2)) return std::nullopt;
    uint32_t len = b.be16(i);
    if (len < 2) return std::nullopt;
    if (m == 0xE1 && b.has(i, len) && info.orientation == 1) info.orientation = exifOrientation(b.s.substr(i + 2, len - 2));
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (len < 7 || !b.has(i, 7)) return std::nullopt;
      info.size = {b.be16(i + 5), b.be16(i + 3)};
      info.scans = jpegScans(b, i + len);
      return info;
    }
    i += len;
  }
  return std::nullopt;
}

// The logical screen and every frame, each of which a decoder may allocate for.
std::optional<ovImageSize> gif(bytesAt b) {
  if (!b.has(0, 13)) return std::nullopt;
  ovImageSize size{b.le16(6), b.le16(8)};
  auto table = [&](uint32_t flags) -> std::size_t { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; };
  std::size_t i = 13 + table(b.u8(10));
  auto subBlocks = [&] {
    while (b.has(i, 1)) {
      uint32_t n = b.u8(i++);
      if (n == 0) return true;
      i += n;
    }
    return false;
  };
  while (b.has(i, 1)) {
    uint32_t kind = b.u8(i++);
    if (kind == 0x3B) break;  // trailer
    if (kind == 0x21) {       // extension: label, then data blocks
      if (!b.has(i, 1)) return std::nullopt;
      ++i;
      if (!subBlocks()) return std::nullopt;
    } else if (kind == 0x2C) {  // frame: position, size, flags, colours, LZW size, data blocks
      if (!b.has(i, 10)) return std::nullopt;
      size.w = std::max(size.w, b.le16(i + 4));
      size.h = std::max(size.h, b.le16(i + 6));
      i += 9 + table(b.u8(i + 8)) + 1;
      if (!subBlocks()) break;  // a file cut in its last frame still shows what it has
    } else {
      break;
    }
  }
  return size;
}

// BITMAPCOREHEADER (12 bytes) has 16-bit sizes; the later headers 32-bit ones, the height negative
// for top-down rows.
std::optional<ovImageSize> bmp(bytesAt b) {
  if (!b.has(0, 26)) return std::nullopt;
  uint32_t header = b.le32(14);
  if (header == 12) return ovImageSize{b.le16(18), b.le16(20)};
  if (header < 16) return std::nullopt;
  int32_t w = int32_t(b.le32(18)), h = int32_t(b.le32(22));
  if (w <= 0 || h == INT32_MIN) return std::nullopt;
  return ovImageSize{uint32_t(w), uint32_t(h < 0 ? -h : h)};
}
}  // namespace

std::optional<ovImageInfo> ovImageHeader(std::string_view bytes) {
  bytesAt b{bytes};
  if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return png(b);
  if (bytes.starts_with("\xFF\xD8")) return jpeg(b);
  std::optional<ovImageSize> size;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) size = gif(b);
  else if (bytes.starts_with("BM")) size = bmp(b);
  if (!size) return std::nullopt;
  return ovImageInfo{.size = *size};
}

bool ovPictureSizeAllowed(ovImageSize s) {
  return s.w > 0 && s.h > 0 && s.w <= kMaxPictureSide && s.h <= kMaxPictureSide;
}

bool ovPictureAllowed(const ovImageInfo& info) {
  return ovPictureSizeAllowed(info.size) && info.scans <= kMaxPictureScans && info.largestAncillary <= kMaxAncillaryChunk;
}

ovTurn ovOrientationTurn(uint32_t orientation) {
  static constexpr ovTurn turns[] = {{0, false}, {0, true}, {2, false}, {2, true},
                                     {1, true},  {1, false}, {3, true}, {3, false}};
  return orientation >= 1 && orientation <= 8 ? turns[orientation - 1] : ovTurn{};
}

}  // namespace bh
