#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "overlay/picture.h"

namespace bh {
namespace {

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }

std::string png(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5);
}
// A JPEG segment: marker, length, body.
std::string seg(uint8_t marker, const std::string& body) {
  std::size_t n = body.size() + 2;
  return std::string{char(0xFF), char(marker), char(n >> 8), char(n)} + body;
}
std::string sof(uint16_t w, uint16_t h) {
  return std::string{8, char(h >> 8), char(h), char(w >> 8), char(w), 3} + std::string(9, '\x11');
}
const std::string soi("\xFF\xD8", 2);
std::string gif(uint16_t w, uint16_t h) { return "GIF89a" + le16(w) + le16(h) + std::string("\0\0\0", 3); }
std::string frame(uint16_t w, uint16_t h) {
  return "\x2C" + le16(0) + le16(0) + le16(w) + le16(h) + std::string("\0\x02\x02\x44\x01\0", 6);
}
std::string bmp(uint32_t header, const std::string& sizes) {
  return "BM" + le32(0) + le32(0) + le32(0) + le32(header) + sizes + std::string(24, '\0');
}

TEST(OverlayPicture, SizeFromTheHeader) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<ovImageSize> size;
  };
  const Case cases[] = {
      {"png", png(200, 100), ovImageSize{200, 100}},
      {"png claiming 65535 x 65535", png(65535, 65535), ovImageSize{65535, 65535}},
      {"png cut in its header", png(200, 100).substr(0, 20), std::nullopt},
      {"png whose first chunk is not IHDR", std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IDAT" + be32(1) + be32(1),
       std::nullopt},
      {"baseline jpeg after an APP0", soi + seg(0xE0, "JFIF" + std::string(10, '\0')) + seg(0xC0, sof(640, 480)),
       ovImageSize{640, 480}},
      {"progressive jpeg, fill bytes before its marker", soi + "\xFF\xFF" + seg(0xC2, sof(12000, 12000)),
       ovImageSize{12000, 12000}},
      {"jpeg: a Huffman table (C4) is not a frame", soi + seg(0xC4, std::string(20, '\x01')) + seg(0xC1, sof(3, 4)),
       ovImageSize{3, 4}},
      {"jpeg whose data starts before any frame", soi + seg(0xDA, "xx") + seg(0xC0, sof(3, 4)), std::nullopt},
      {"jpeg cut inside its frame header", soi + seg(0xC0, sof(640, 480)).substr(0, 8), std::nullopt},
      {"jpeg segment running past the end", soi + std::string("\xFF\xE1\xFF\xF0", 4) + "abc", std::nullopt},
      {"jpeg with garbage between segments", soi + "xx" + seg(0xC0, sof(1, 1)), std::nullopt},
      {"gif screen", gif(32, 16) + frame(32, 16) + "\x3B", ovImageSize{32, 16}},
      {"gif frame larger than its screen", gif(1, 1) + "\x21\xF9\x04" + std::string(4, '\0') + std::string(1, '\0') +
                                               frame(9000, 20) + frame(5, 7000),
       ovImageSize{9000, 7000}},
      {"gif cut in its screen", gif(32, 16).substr(0, 10), std::nullopt},
      {"bmp with a core header", bmp(12, le16(300) + le16(200)), ovImageSize{300, 200}},
      {"bmp with top-down rows", bmp(40, le32(64) + le32(uint32_t(-48))), ovImageSize{64, 48}},
      {"bmp without width", bmp(40, le32(0) + le32(5)), std::nullopt},
      {"bmp with the most negative height", bmp(40, le32(5) + le32(0x80000000u)), std::nullopt},
      {"tiff (not taken)", std::string("II*\0\x08\0\0\0", 8) + std::string(40, '\0'), std::nullopt},
      {"text", "hello, world", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ovImageHeader(c.bytes), c.size) << c.what;
}

TEST(OverlayPicture, SizeBound) {
  EXPECT_TRUE(ovPictureSizeAllowed({1, 1}));
  EXPECT_TRUE(ovPictureSizeAllowed({4096, 4096}));
  EXPECT_FALSE(ovPictureSizeAllowed({4097, 1}));
  EXPECT_FALSE(ovPictureSizeAllowed({1, 4097}));
  EXPECT_FALSE(ovPictureSizeAllowed({12000, 12000}));
  EXPECT_FALSE(ovPictureSizeAllowed({0, 10}));
  EXPECT_FALSE(ovPictureSizeAllowed({10, 0}));
}

}  // namespace
}  // namespace bh
