/*
 * Tests the URL parser and writer, and the form encoding used in queries. parseUrl splits a text
 * into decoded parts and also keeps a raw path or fragment where decoding would lose how it was
 * written; urlString puts the parts together again. The query stays raw in the parsed URL and is
 * decoded separately by parseQuery or queryValue. A malformed URL is an error, while a malformed
 * query pair is merely skipped.
 */
#include "base/url.h"

#include <gtest/gtest.h>

namespace bh {
namespace {

struct RoundTrip {
  const char* in;
  const char* out;  // nullptr: must not parse
};

TEST(Url, ParsesAndWritesOutNormalised) {
  const RoundTrip cases[] = {
      {"https://a.b/g/3/voice", "https://a.b/g/3/voice"},
      {"HTTPS://a.b/g/3/voice", "https://a.b/g/3/voice"},
      {"https://a.b:8443/x/g/1/voice?k=abc#f", "https://a.b:8443/x/g/1/voice?k=abc#f"},
      {"https://user@a.b/p", "https://user@a.b/p"},
      {"https://a.b/with space", "https://a.b/with%20space"},
      {"https://a.b/%7e%41", "https://a.b/%7e%41"},   // a valid written form is kept as written
      {"https://a.b/a%2Fb", "https://a.b/a%2Fb"},
      {"https://a.b/é", "https://a.b/%C3%A9"},
      {"https://a.b/#a b", "https://a.b/#a%20b"},
      {"zindrel://open/?u=x", "zindrel://open/?u=x"},
      {"zindrel:open?u=x", "zindrel:open?u=x"},
      {"https://a.b?", "https://a.b?"},
      {"/just/a/path", "/just/a/path"},
      // A path that decodes to "//..." with nothing before it keeps its second slash escaped,
      // or it would read back as a host.
      {"/%2f`x/y", "/%2F%60x/y"},
      {"%2F/`", "/%2F%60"},
      {"/%2F%2Fa", "/%2F%2Fa"},
      {"https://a.b/%zz", nullptr},
      {"https://a.b/%4", nullptr},
      {"https://a.b:port/", nullptr},
      {"https://a b/", nullptr},
      {"https://a%41.b/", nullptr},
      {"https://a.b/\n", nullptr},
      {":nothing", nullptr},
      {"a:b/c:d", "a:b/c:d"},
      {"https://[::1]:80/x", "https://[::1]:80/x"},
      {"https://[::1/x", nullptr},
  };
  for (const auto& c : cases) {
    // parseUrl returns either a URL or an error text, so u.error() may be read only in the failure
    // message, where no value exists.
    auto u = parseUrl(c.in);
    if (!c.out) {
      EXPECT_FALSE(u.has_value()) << c.in;
      continue;
    }
    ASSERT_TRUE(u.has_value()) << c.in << ": " << u.error();
    EXPECT_EQ(urlString(*u), c.out) << c.in;
    // Writing must not change the meaning: the output has to parse again to the same host and
    // path. This catches a path beginning with two slashes that would come back as a host.
    auto again = parseUrl(urlString(*u));
    ASSERT_TRUE(again.has_value()) << c.out << ": " << again.error();
    EXPECT_EQ(again->host, u->host) << c.out;
    EXPECT_EQ(again->path, u->path) << c.out;
  }
}

// A path or fragment keeps its written form only when that is not the default escaping of what
// it decodes to.
TEST(Url, KeepsTheWrittenFormOnlyWhereItDiffers) {
  struct Case {
    const char* in;
    const char* rawPath;
    const char* rawFragment;
  };
  // The default escaping differs by part: parentheses are escaped in a path but not in a fragment.
  // So "/(x)" is kept raw in the path while "#(x)" needs no raw form, and "#a%28" does. "/with
  // space" is kept raw too although it is not a valid written form; urlString then falls back to
  // escaping the decoded path.
  const Case cases[] = {
      {"https://a.b/g/3/voice#top", "", ""},
      {"https://a.b/a%20b/%C3%A9%3F#a%20b", "", ""},
      {"https://a.b/%7e%41#%7e", "/%7e%41", "%7e"},
      {"https://a.b/%c3%a9#%c3%a9", "/%c3%a9", "%c3%a9"},
      {"https://a.b/with space#a b", "/with space", "a b"},
      {"https://a.b/a%2Fb#(x)", "/a%2Fb", ""},
      {"https://a.b/(x)#a%28", "/(x)", "a%28"},
  };
  for (const auto& c : cases) {
    auto u = parseUrl(c.in);
    ASSERT_TRUE(u.has_value()) << c.in;
    EXPECT_EQ(u->rawPath, c.rawPath) << c.in;
    EXPECT_EQ(u->rawFragment, c.rawFragment) << c.in;
  }
}

TEST(Url, SplitsComponents) {
  // Only the scheme is lowercased. The host keeps its case and carries the port, so code that
  // compares host names must deal with both.
  auto u = parseUrl("HTTPS://me@Host.example:81/a%20b/voice?x=1&y=2#top");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "https");
  EXPECT_EQ(u->userinfo, "me");
  EXPECT_EQ(u->host, "Host.example:81");
  EXPECT_EQ(u->path, "/a b/voice");
  EXPECT_EQ(u->rawQuery, "x=1&y=2");
  EXPECT_EQ(u->fragment, "top");
}

TEST(Url, FormEncodingKeepsOnlyUnreserved) {
  // Unlike the path escaping above, a space becomes "+", so a literal plus has to become %2B to
  // survive decoding.
  EXPECT_EQ(formEncode("https://a.b/g/3/voice"), "https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice");
  EXPECT_EQ(formEncode("a b~c-d_e.f"), "a+b~c-d_e.f");
  EXPECT_EQ(formEncode("ä'\"&=+%"), "%C3%A4%27%22%26%3D%2B%25");
  EXPECT_EQ(formEncode(std::string("\0\xff", 2)), "%00%FF");
}

TEST(Url, QueryDecoding) {
  // Of the seven pieces between the ampersands four remain: "bad=%zz" has a broken escape, "k;x=1"
  // contains a semicolon and one piece is empty. Repeated keys stay in order, and "flag" counts as
  // a key without "=".
  auto q = parseQuery("u=a+b%21&u=second&bad=%zz&k;x=1&&empty=&flag");
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].second, "a b!");
  EXPECT_EQ(q[1].second, "second");
  EXPECT_EQ(q[2].first, "empty");
  EXPECT_EQ(q[3].first, "flag");
  // The first of several equal keys wins, decoded. A missing key gives an empty text, the same as
  // a key with no value.
  EXPECT_EQ(queryValue("x=1&u=%41&u=2", "u"), "A");
  EXPECT_EQ(queryValue("x=1", "u"), "");
  EXPECT_EQ(formDecode("%4"), std::nullopt);
}

}  // namespace
}  // namespace bh
