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

// The first chunk of a PNG file is its header, IHDR.
std::optional<ovImageSize> png(bytesAt b) {
  if (!b.has(0, 24) || b.s.substr(12, 4) != "IHDR") return std::nullopt;
  return ovImageSize{b.be32(16), b.be32(20)};
}

// The size stands in the first start-of-frame segment; segments before it are skipped by their
// lengths. The scan ends at the start of the image data.
std::optional<ovImageSize> jpeg(bytesAt b) {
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
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (len < 7 || !b.has(i, 7)) return std::nullopt;
      return ovImageSize{b.be16(i + 5), b.be16(i + 3)};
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

std::optional<ovImageSize> ovImageHeader(std::string_view bytes) {
  bytesAt b{bytes};
  if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return png(b);
  if (bytes.starts_with("\xFF\xD8")) return jpeg(b);
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return gif(b);
  if (bytes.starts_with("BM")) return bmp(b);
  return std::nullopt;
}

bool ovPictureSizeAllowed(ovImageSize s) {
  return s.w > 0 && s.h > 0 && s.w <= kMaxPictureSide && s.h <= kMaxPictureSide;
}

}  // namespace bh
