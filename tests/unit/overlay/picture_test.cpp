/*
 * Checks how ovImageHeader reads a picture's size and other facts from its raw bytes, and how
 * ovPictureAllowed, ovPictureSizeAllowed and ovOrientationTurn judge or use such facts. Small
 * builders put PNG, JPEG, GIF and BMP strings together byte by byte, so a test can choose a size,
 * a marker or a chunk length without holding pixel data to match. For JPEG the pieces nest: seg
 * wraps a body, and jpeg joins segments and scans into a whole file. Two tables run such strings
 * through ovImageHeader, the first for the size alone, the second for the remaining facts and the
 * verdict on them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "overlay/picture.h"

namespace bh {
namespace {

// Each cast to char keeps the low eight bits, so every shift picks one byte, highest first: 200
// becomes 00 00 00 C8.
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
// le16 drops whatever lies above 16 bits, so the low half needs no mask. A height of -48 is
// 0xFFFFFFD0 and becomes D0 FF FF FF.
std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }

// Yields 33 bytes: 8 of signature, 4 of length, 4 of type, 13 of header data and 4 of CRC.
// Literals holding NUL bytes are given with their length, as std::string would otherwise stop at
// the first NUL.
std::string png(uint32_t w, uint32_t h, char depth = 8) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + depth +
         std::string("\x06\0\0\0", 4) + be32(0);
}
// A PNG chunk: length, type, data, CRC (not checked by the header check).
std::string chunk(const std::string& type, std::size_t n) { return be32(uint32_t(n)) + type + std::string(n, 'z') + be32(0); }
// A JPEG segment: marker, length, body.
std::string seg(uint8_t marker, const std::string& body) {
  // The length field counts its own two bytes but not the marker. The 15 bytes from sof therefore
  // give 17, stored as 00 11.
  std::size_t n = body.size() + 2;
  return std::string{char(0xFF), char(marker), char(n >> 8), char(n)} + body;
}
// A JPEG frame header stores the height before the width. Sample precision 8 comes first; the
// component count 3 is followed by three bytes per component, here plain filler. The marker is
// left to the caller, as it tells baseline from progressive.
std::string sof(uint16_t w, uint16_t h) {
  return std::string{8, char(h >> 8), char(h), char(w >> 8), char(w), 3} + std::string(9, '\x11');
}
const std::string soi("\xFF\xD8", 2);
// 13 bytes in all. The last three are zero, and a zero flags byte announces no colour table, so a
// block may follow at once.
std::string gif(uint16_t w, uint16_t h) { return "GIF89a" + le16(w) + le16(h) + std::string("\0\0\0", 3); }
// An image block at position 0, 0 with no colour table of its own. Its data is one sub-block of
// two bytes, and the closing zero lets a reader step on to the next block.
std::string frame(uint16_t w, uint16_t h) {
  return "\x2C" + le16(0) + le16(0) + le16(w) + le16(h) + std::string("\0\x02\x02\x44\x01\0", 6);
}
// The header argument is the info header's own length and decides how sizes is laid out: 12 goes
// with two 16-bit values, 40 with two signed 32-bit ones.
std::string bmp(uint32_t header, const std::string& sizes) {
  return "BM" + le32(0) + le32(0) + le32(0) + le32(header) + sizes + std::string(24, '\0');
}

TEST(OverlayPicture, SizeFromTheHeader) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<ovImageSize> size;
  };
  // Reading a size and allowing it are separate steps, so 65535 x 65535 is still reported here.
  // The cuts fall inside fields: 20 bytes of PNG end right after the width, and 8 bytes of the
  // JPEG frame segment end halfway through its width. For GIF the larger value counts on each axis
  // separately: frames of 9000 x 20 and 5 x 7000 on a 1 x 1 screen give 9000 x 7000. A negative
  // BMP height means top-down rows and is reported as positive, but 0x80000000 has no positive
  // 32-bit counterpart and is rejected.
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
  for (const Case& c : cases) {
    auto info = ovImageHeader(c.bytes);
    // The size is wrapped in an optional again so that "no header" and "this size" go through one
    // comparison.
    EXPECT_EQ(info ? std::optional(info->size) : std::nullopt, c.size) << c.what;
  }
}

// A JPEG with an EXIF segment (orientation in the given byte order), a frame and n scans, each
// of coded data holding a stuffed 0xFF and a restart marker.
std::string exif(bool little, uint16_t tag, uint16_t type, uint16_t value) {
  // Both lambdas follow the chosen byte order, so one layout below serves Intel and Motorola
  // files.
  auto u16 = [&](uint16_t v) { return little ? le16(v) : std::string{char(v >> 8), char(v)}; };
  auto u32 = [&](uint32_t v) { return little ? le32(v) : be32(v); };
  // The directory starts at offset 8, right behind the 8-byte TIFF header, and holds two 12-byte
  // entries. A 16-bit value sits in the first two bytes of its 4-byte field in either byte order,
  // hence the u16(0) after it. In Intel order a 3 stored this way reads as 3 even as a LONG, so
  // the LONG case can yield 1 only because of the type.
  std::string tiff = std::string(little ? "II" : "MM") + u16(42) + u32(8) + u16(2) +
                     u16(0x010F) + u16(2) + u32(4) + u32(0) +  // Make, a tag before it
                     u16(tag) + u16(type) + u32(1) + u16(value) + u16(0) + u32(0);
  return seg(0xE1, std::string("Exif\0\0", 6) + tiff);
}
std::string scans(int n) {
  std::string s;
  // Each scan takes 21 bytes: a 14-byte segment and 7 bytes of coded data. FF 00 and FF D3 inside
  // that data must not be taken for the start of a new segment.
  for (int i = 0; i < n; ++i) s += seg(0xDA, std::string(10, '\x01')) + std::string("\x12\xFF\x00\x34\xFF\xD3\x56", 7);
  return s;
}
const std::string eoi("\xFF\xD9", 2);
std::string jpeg(int n, const std::string& before = "") { return soi + before + seg(0xC2, sof(640, 480)) + scans(n) + eoi; }

// What the check reads besides the size, and whether the file may then be decoded: the scans of
// a progressive JPEG over the whole file, the PNG chunks a decoder unpacks, the side cap whatever
// the depth, and the EXIF orientation.
TEST(OverlayPicture, HeaderFactsAndWhatIsRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    // The defaults describe a file without scans, turn or ancillary chunks. Orientation falls back
    // to 1, which is also what a missing or unusable EXIF value must give.
    uint32_t scans = 0, orientation = 1, ancillary = 0;
    bool allowed;
  };
  const std::string fill = seg(0xC4, std::string(20, '\x01'));
  // Limits are tested on both sides: 64 and 65 scans, 1024 and 1025 pixels, 65536 and 65537
  // ancillary bytes. The cut file shows the scan count: 21 bytes precede the scans, so 400 bytes
  // leave 379, which is 18 scans of 21 and one byte over. "junk" does no harm here, unlike between
  // segments ahead of a frame, because it follows coded data and is passed over with it. In the
  // last row the claimed chunk length counts, not the bytes present.
  const Case cases[] = {
      {"baseline jpeg, one scan", jpeg(1), 1, 1, 0, true},
      {"progressive jpeg, 64 scans", jpeg(64), 64, 1, 0, true},
      {"progressive jpeg, 65 scans", jpeg(65), 65, 1, 0, false},
      {"scans behind tables and garbage between them", soi + seg(0xC2, sof(8, 8)) + scans(40) + "junk" + fill + scans(40),
       80, 1, 0, false},
      {"jpeg cut in its scans: counted as far as it goes", jpeg(70).substr(0, 400), 18, 1, 0, true},
      {"scans after the end of image are not read", jpeg(3) + scans(100), 3, 1, 0, true},
      {"exif orientation 6, Intel order", jpeg(1, exif(true, 0x0112, 3, 6)), 1, 6, 0, true},
      {"exif orientation 8, Motorola order", jpeg(1, exif(false, 0x0112, 3, 8)), 1, 8, 0, true},
      {"exif orientation 9 is unknown", jpeg(1, exif(true, 0x0112, 3, 9)), 1, 1, 0, true},
      {"exif orientation as a LONG is not read", jpeg(1, exif(true, 0x0112, 4, 3)), 1, 1, 0, true},
      {"exif without the orientation tag", jpeg(1, exif(true, 0x0110, 3, 3)), 1, 1, 0, true},
      {"exif directory past the segment", jpeg(1, seg(0xE1, std::string("Exif\0\0II*\0\xFF\0\0\0", 14))), 1, 1, 0, true},
      {"jpeg 1024 a side", soi + seg(0xC0, sof(1024, 1024)) + scans(1) + eoi, 1, 1, 0, true},
      {"jpeg 1025 wide", soi + seg(0xC0, sof(1025, 10)) + scans(1) + eoi, 1, 1, 0, false},
      {"16-bit png 1024 a side", png(1024, 1024, 16) + chunk("IDAT", 10) + chunk("IEND", 0), 0, 1, 0, true},
      {"16-bit png 4096 a side", png(4096, 4096, 16) + chunk("IDAT", 10) + chunk("IEND", 0), 0, 1, 0, false},
      {"png 1 x 1025", png(1, 1025, 1), 0, 1, 0, false},
      {"png with a 64 KB colour profile", png(96, 96) + chunk("iCCP", 65536) + chunk("IEND", 0), 0, 1, 65536, true},
      {"png with a larger colour profile", png(96, 96) + chunk("iCCP", 65537) + chunk("IEND", 0), 0, 1, 65537, false},
      {"png with a large compressed text", png(96, 96) + chunk("tEXt", 9) + chunk("zTXt", 100000), 0, 1, 100000, false},
      {"png with a large international text", png(96, 96) + chunk("iTXt", 70000), 0, 1, 70000, false},
      {"png: a large image data chunk is not ancillary", png(96, 96) + chunk("IDAT", 200000), 0, 1, 0, true},
      {"png: chunks after IEND are not read", png(96, 96) + chunk("IEND", 0) + chunk("iCCP", 70000), 0, 1, 0, true},
      {"png: a chunk that claims more than there is", png(96, 96) + be32(0xFFFFFFF0u) + "zTXt", 0, 1, 0xFFFFFFF0u, false},
  };
  for (const Case& c : cases) {
    auto info = ovImageHeader(c.bytes);
    // An empty result must end the test here, as the lines below dereference it.
    ASSERT_TRUE(info) << c.what;
    EXPECT_EQ(info->scans, c.scans) << c.what;
    EXPECT_EQ(info->orientation, c.orientation) << c.what;
    EXPECT_EQ(info->largestAncillary, c.ancillary) << c.what;
    EXPECT_EQ(ovPictureAllowed(*info), c.allowed) << c.what;
  }
}

// Each EXIF orientation as the turn that stands the picture upright: the eight corners of a
// 2 x 3 picture, whose top-left pixel the camera saw first, land where the EXIF table puts them.
TEST(OverlayPicture, OrientationTurns) {
  // Applies the turn to (x, y) of a w x h picture: quarter turns clockwise, then a mirror.
  auto apply = [](ovTurn t, int x, int y, int w, int h) {
    // A clockwise quarter turn sends (x, y) to (h - 1 - y, x). Width and height swap after each
    // one, so the next turn and the mirror work with the sides as they then are.
    for (int q = 0; q < t.quarters; ++q) {
      int nx = h - 1 - y, ny = x;
      x = nx, y = ny;
      std::swap(w, h);
    }
    // The mirror comes after the turns and uses the turned width. For a 2 x 3 picture turned once,
    // w is 3, so x = 2 goes to 0.
    if (t.mirror) x = w - 1 - x;
    return std::pair{x, y};
  };
  // Where the stored picture's first pixel (0, 0) belongs once upright, for 1..8 (w 2, h 3).
  const std::pair<int, int> firstPixelTo[] = {{0, 0}, {1, 0}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}, {0, 1}};
  for (uint32_t o = 1; o <= 8; ++o) EXPECT_EQ(apply(ovOrientationTurn(o), 0, 0, 2, 3), firstPixelTo[o - 1]) << o;
  // Values outside 1 to 8 must give the default turn.
  EXPECT_EQ(ovOrientationTurn(0), ovTurn{});
  EXPECT_EQ(ovOrientationTurn(9), ovTurn{});
  EXPECT_EQ(apply(ovOrientationTurn(6), 0, 2, 2, 3), (std::pair{0, 0})) << "90 clockwise: the bottom-left goes top-left";
}

// The bound of 1024 is inclusive and holds for each side on its own, so a thin 1025 x 1 strip is
// refused although it has few pixels. A zero side is refused as well.
TEST(OverlayPicture, SizeBound) {
  EXPECT_TRUE(ovPictureSizeAllowed({1, 1}));
  EXPECT_TRUE(ovPictureSizeAllowed({1024, 1024}));
  EXPECT_FALSE(ovPictureSizeAllowed({1025, 1}));
  EXPECT_FALSE(ovPictureSizeAllowed({1, 1025}));
  EXPECT_FALSE(ovPictureSizeAllowed({12000, 12000}));
  EXPECT_FALSE(ovPictureSizeAllowed({0, 10}));
  EXPECT_FALSE(ovPictureSizeAllowed({10, 0}));
}

}  // namespace
}  // namespace bh
