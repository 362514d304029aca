#pragma once
// URL parsing and writing-out in the generic "scheme://user@host/path?query#fragment" form.
// Parsing lower-cases the scheme, decodes the path and fragment, and keeps the query raw; writing
// out gives the normalised text (escapes re-made where the original was not a valid encoding).
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bh {

struct Url {
  std::string scheme;       // lower case
  std::string opaque;       // "mailto:x" style text after the scheme, when there is no "/" path
  bool hasUser = false;
  std::string userinfo;     // raw, as written
  std::string host;         // decoded, with ":port" when present
  std::string path;         // decoded
  std::string rawPath;      // the written form, kept only when it differs from the default escaping
  bool forceQuery = false;  // a "?" with nothing after it
  std::string rawQuery;
  std::string fragment;     // decoded
  std::string rawFragment;  // kept like rawPath
};

std::expected<Url, std::string> parseUrl(std::string_view text);
std::string urlString(const Url& url);

// Form encoding: letters, digits, "-_.~" kept, blank as "+", every other byte as %XX (upper case).
std::string formEncode(std::string_view s);
// Escaping of a URL path: keeps "/" and the other characters a path may carry.
std::string pathEscape(std::string_view s);
// Decodes "+" as blank and %XX escapes; nullopt on a malformed escape.
std::optional<std::string> formDecode(std::string_view s);
// Query pairs in order; a pair with a malformed escape or a ";" in its key is dropped.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view rawQuery);
// The first value of key in the query, or empty.
std::string queryValue(std::string_view rawQuery, std::string_view key);

}  // namespace bh
