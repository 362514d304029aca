/*
 * Checks how a voice page address is taken from a link, from a bracketed server in a program's
 * file name, or from a trailer at the end of its bytes, and how it is then appended to the
 * launcher's address. Input that names nothing must give an empty string, so most tables mix
 * accepted spellings with near misses. Links and trailers are built by small helpers, and the
 * trailer reader gets its bytes through a callback over a string, so no file on disk is needed.
 */
#include "startup/target.h"

#include <gtest/gtest.h>

#include "base/url.h"

namespace bh {
namespace {

// serverFromTrailer over bytes in memory: the whole file, with its true size.
std::string serverFromTrailerBytes(std::string_view file) {
  return serverFromTrailer(file.size(), [&](uint64_t off, std::size_t n, char* out) {
    // The offset is checked first so that the subtraction cannot wrap. Comparing n with what is
    // left also avoids the sum off + n, which could overflow for a huge offset.
    if (off > file.size() || n > file.size() - off) return false;
    file.copy(out, n, off);
    return true;
  });
}

// Encoding keeps the address's own "?", "&" and "#" inside the one u value instead of splitting
// the link.
std::string link(const std::string& address) { return "zindrel://open/?u=" + formEncode(address); }

TEST(TargetFrom, AcceptsOnlyHttpsVoiceAddresses) {
  struct Case {
    std::string link, target;
  };
  // Scheme case is folded and the target comes out in lower case, but the path must match "voice"
  // exactly. Of two u values the first counts. "%zz" is refused at two levels: raw, it breaks the
  // link's own encoding; passed through link(), it decodes cleanly and the address itself is then
  // refused.
  const Case cases[] = {
      {link("https://a.b/g/3/voice"), "https://a.b/g/3/voice"},
      {"ZINDREL://open/?u=" + formEncode("https://a.b/g/3/voice"), "https://a.b/g/3/voice"},
      {"zindrel:anything?u=" + formEncode("HTTPS://a.b/g/3/voice"), "https://a.b/g/3/voice"},
      {link("https://a.b/x/g/3/voice?k=1#top"), "https://a.b/x/g/3/voice?k=1#top"},
      {link("https://a.b:8443/voice/extra"), "https://a.b:8443/voice/extra"},
      {link("https://a.b/g/3/voice") + "&u=" + formEncode("https://c.d/g/1/voice"), "https://a.b/g/3/voice"},
      {"zindrel://open/?u=https://a.b/g/3/voice", "https://a.b/g/3/voice"},   // not encoded, still one value
      {"zindrel://open/?u=https%3A%2F%2Fa.b%2Fg%2F1%2Fvoice+x", "https://a.b/g/1/voice%20x"},  // "+" is a blank
      {link("http://a.b/g/3/voice"), ""},
      {link("https:///g/3/voice"), ""},
      {link("https://a.b/g/3/chat"), ""},
      {link("https://a.b/g/3/Voice"), ""},
      {link("javascript:alert(1)//voice"), ""},
      {link("https://a.b/%zz/voice"), ""},
      {"fivem://open/?u=" + formEncode("https://a.b/g/3/voice"), ""},
      {"zindrel://open/?x=1", ""},
      {"zindrel://open/?u=%zz", ""},
      {"zindrel://open/\x01?u=" + formEncode("https://a.b/g/3/voice"), ""},
      {"", ""},
      {"zindrel:", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(targetFrom(c.link), c.target) << c.link;
}

TEST(ServerFromName, FindsTheFirstBracketedServer) {
  struct Case {
    std::string name, target;
  };
  // A match needs a host of 3 to 190 characters and one to nine digits before the closing bracket.
  // The dot is checked only after a match, which is why "[abc-1]" ends the search with nothing
  // while "[ab-1]" is passed over.
  const Case cases[] = {
      {"Brenthollow [a.b-12].exe", "https://a.b/g/12/voice"},
      {"Brenthollow [Play.Example.ORG-7].exe", "https://play.example.org/g/7/voice"},
      {"Brenthollow [ab-12].exe", ""},                 // a host without a dot names nothing
      {"[my-host.net-0042]", "https://my-host.net/g/0042/voice"},  // the number follows the last hyphen
      {"x [a.b-12] [c.d-3].exe", "https://a.b/g/12/voice"},
      {"x [abc-1] [c.d-3].exe", ""},                   // the first match decides
      {"x [ab-1] [c.d-3].exe", "https://c.d/g/3/voice"},  // "ab" is too short to match
      {"x [a b-1] [c.d-3].exe", "https://c.d/g/3/voice"},  // not a match: the search goes on
      {"[[[a.b-1]", "https://a.b/g/1/voice"},
      {"[a.b-1234567890]", ""},                        // ten digits
      {"[a.b-123456789]", "https://a.b/g/123456789/voice"},
      {"[.b-1]", ""},                                  // host shorter than three
      {"[a.b-]", ""},
      {"[a.b-1x]", ""},
      {"[a.b_c-1]", ""},
      {"[a.b-1", ""},
      {"", ""},
      {"[" + std::string(190, 'a').replace(1, 1, ".") + "-1]", "https://a." + std::string(188, 'a') + "/g/1/voice"},
      {"[" + std::string(191, 'a').replace(1, 1, ".") + "-1]", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(serverFromBaseName(c.name), c.target) << c.name;
  // Many brackets stay a single linear pass and name nothing.
  EXPECT_EQ(serverFromBaseName(std::string(200000, '[') + std::string(200000, ']')), "");
}

// Lays out body, JSON, a four-byte length and the eight-byte magic, 12 bytes after the JSON. The
// length is a separate parameter so that a case can state one that disagrees with the text.
std::string withTrailer(const std::string& body, const std::string& json, uint32_t n, const std::string& magic = "ZRKCFG01") {
  std::string t = body + json;
  // Lowest byte first: 4097 is 0x1001 and becomes 01 10 00 00.
  for (int i = 0; i < 4; ++i) t += char((n >> (8 * i)) & 0xFF);
  return t + magic;
}
std::string withTrailer(const std::string& body, const std::string& json) {
  return withTrailer(body, json, uint32_t(json.size()));
}

TEST(ServerFromTrailer, ReadsOnlyAWellFormedTrailer) {
  const std::string exe = "MZ...program bytes...";
  const std::string u = R"({"u":"https://a.b/g/3/voice"})";
  std::string big = R"({"u":"https://a.b/g/3/voice","pad":")";
  // The 2 leaves room for the closing quote and brace. The text so far has 36 characters, so 4058
  // of padding bring it to exactly 4096, the longest JSON accepted; one more blank must be
  // refused.
  big += std::string(4096 - big.size() - 2, 'x') + "\"}";
  ASSERT_EQ(big.size(), 4096u);
  struct Case {
    std::string file, target;
  };
  const Case cases[] = {
      {withTrailer(exe, u), "https://a.b/g/3/voice"},
      {withTrailer("", u), "https://a.b/g/3/voice"},  // N = size - 12 exactly
      {withTrailer(exe, R"({"U":"https://a.b/g/3/voice","other":[1,2]})"), "https://a.b/g/3/voice"},
      {withTrailer(exe, big), "https://a.b/g/3/voice"},
      {withTrailer(exe, big + " "), ""},                                   // N = 4097
      {withTrailer(exe, "", 0), ""},
      {withTrailer(exe, u, uint32_t(exe.size() + u.size() + 1)), ""},      // longer than the file
      {withTrailer(exe, u, 0xFFFFFFFFu), ""},
      {withTrailer(exe, u, uint32_t(u.size()), "ZRKCFG02"), ""},
      {withTrailer(exe, R"({"u":5})"), ""},
      {withTrailer(exe, R"({"u":"http://a.b/g/3/voice"})"), ""},
      {withTrailer(exe, R"({"u":"https://a.b/g/3/voice"} trailing)"), ""},
      {withTrailer(exe, R"(["https://a.b/g/3/voice"])"), ""},
      {withTrailer(exe, "{not json"), ""},
      {"ZRKCFG01", ""},
      {std::string(15, 'x'), ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(serverFromTrailerBytes(c.file), c.target) << c.file.size();
}

TEST(ServerFromTrailer, NeverReadsOutsideTheFile) {
  std::string file = withTrailer("MZ", R"({"u":"https://a.b/g/3/voice"})");
  int reads = 0;
  // Unlike the helper above, this reader does not turn away a bad range but reports it as a test
  // failure, so a stray read cannot pass unnoticed as an empty target.
  auto target = serverFromTrailer(file.size(), [&](uint64_t off, std::size_t n, char* out) {
    ++reads;
    EXPECT_LE(off + n, file.size());
    file.copy(out, n, off);
    return true;
  });
  EXPECT_EQ(target, "https://a.b/g/3/voice");
  // Pins the cost as well: fetching the length, the magic and the JSON separately would already be
  // three reads.
  EXPECT_EQ(reads, 2);
  // A failing read names nothing.
  EXPECT_EQ(serverFromTrailer(file.size(), [](uint64_t, std::size_t, char*) { return false; }), "");
}

// Without a target the page address stays untouched, with no empty "#open=" added.
TEST(OpenAddress, LauncherWithTheFormEncodedTarget) {
  EXPECT_EQ(openURLOf("file:///C:/a/index.html", ""), "file:///C:/a/index.html");
  EXPECT_EQ(openURLOf("file:///C:/a/index.html", "https://a.b/g/3/voice"),
            "file:///C:/a/index.html#open=https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice");
}

}  // namespace
}  // namespace bh
