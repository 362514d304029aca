/*
 * Splits a URL into decoded parts and writes such parts back as text; form and query coding share
 * the same escaping. One predicate, shouldEscape, decides by component which bytes need %XX, and
 * both the reading and the writing side consult it. parseUrl cuts the text from the outside in:
 * fragment, scheme, query, authority, then path. Where a decoded path or fragment would not escape
 * back to what was written, the written form is kept beside it for urlString.
 */
#include "base/url.h"

#include "base/text.h"

#include <algorithm>

namespace bh {

namespace {

enum class Mode { path, host, zone, userPassword, queryComponent, fragment };

bool isAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RFC 3986 escaping rules by component.
bool shouldEscape(unsigned char c, Mode mode) {
  if (isAlnum(c)) return false;
  // A host keeps its brackets and colons, so "[::1]:80" is written unchanged. '%' is not in the
  // list and becomes %25, the form in which an IPv6 zone is read back.
  if (mode == Mode::host || mode == Mode::zone) {
    switch (c) {
      case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
      case ';': case '=': case ':': case '[': case ']': case '<': case '>': case '"':
        return false;
    }
  }
  switch (c) {
    case '-': case '_': case '.': case '~':
      return false;
    case '$': case '&': case '+': case ',': case '/': case ':': case ';': case '=': case '?': case '@':
      // The same character differs by component: '/' stays bare in a path but becomes %2F in a
      // query component. Host and zone leave by the default and reach the final return.
      switch (mode) {
        case Mode::path: return c == '?';
        case Mode::userPassword: return c == '@' || c == '/' || c == '?' || c == ':';
        case Mode::queryComponent: return true;
        case Mode::fragment: return false;
        default: break;
      }
  }
  if (mode == Mode::fragment && (c == '!' || c == '(' || c == ')' || c == '*')) return false;
  return true;
}

constexpr char hex[] = "0123456789ABCDEF";

// The escaped text is written into room made for its longest form (every byte escaped), then
// cut to its length: one allocation and no growth check per byte.
std::string escape(std::string_view s, Mode mode) {
  std::string out(3 * s.size(), '\0');
  std::size_t n = 0;
  for (unsigned char c : s) {
    if (c == ' ' && mode == Mode::queryComponent) {
      out[n++] = '+';
    } else if (shouldEscape(c, mode)) {
      out[n++] = '%';
      out[n++] = hex[c >> 4];
      out[n++] = hex[c & 15];
    } else {
      out[n++] = char(c);
    }
  }
  out.resize(n);
  return out;
}

// escape(s, mode) == escaped, without writing the escaped text out: parsing compares each part
// with its default escaping to know whether its written form must be kept.
bool escapesTo(std::string_view s, std::string_view escaped, Mode mode) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    // n never passes the end of escaped, where substr would throw: each step first checks that the
    // bytes it counts are there.
    std::string_view rest = escaped.substr(n);
    if (c == ' ' && mode == Mode::queryComponent) {
      if (!rest.starts_with('+')) return false;
      n += 1;
    } else if (shouldEscape(c, mode)) {
      // Only upper-case digits match, as escape writes them. A path written "%c3%a9" therefore
      // differs from its default form "%C3%A9", and setPath keeps the written one.
      if (rest.size() < 3 || rest[0] != '%' || rest[1] != hex[c >> 4] || rest[2] != hex[c & 15]) return false;
      n += 3;
    } else {
      if (!rest.starts_with(char(c))) return false;
      n += 1;
    }
  }
  return n == escaped.size();
}

std::optional<std::string> unescape(std::string_view s, Mode mode) {
  // The decoded text is never longer than the written one.
  std::string out(s.size(), '\0');
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it, while
      // "%41" goes on.
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      unsigned char v = static_cast<unsigned char>(hi << 4 | lo);
      // In a host only non-ASCII bytes may be escaped; "%25" introduces an IPv6 zone.
      if (mode == Mode::host && v < 0x80 && v != '%') return std::nullopt;
      out[n++] = char(v);
      i += 2;
    } else if (c == '+' && mode == Mode::queryComponent) {
      out[n++] = ' ';
    } else {
      // A byte that a host would have to escape, such as a blank or '/', is refused when it stands
      // bare; non-ASCII bytes pass.
      if ((mode == Mode::host || mode == Mode::zone) && c < 0x80 && shouldEscape(c, mode)) return std::nullopt;
      out[n++] = char(c);
    }
  }
  out.resize(n);
  return out;
}

// Tells whether a written form can be reused as it is. This is looser than shouldEscape: "/[a]"
// passes as a path although the default escaping gives "/%5Ba%5D", so the brackets survive parsing
// and writing out.
bool validEncoded(std::string_view s, Mode mode) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    switch (c) {
      case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
      case ';': case '=': case ':': case '@': case '[': case ']':
        continue;
      case '%':
        continue;  // checked by unescape
      default:
        if (shouldEscape(c, mode)) return false;
    }
  }
  return true;
}

bool validUserinfo(std::string_view s) {
  for (unsigned char c : s) {
    if (isAlnum(c)) continue;
    switch (c) {
      case '-': case '.': case '_': case ':': case '~': case '!': case '$': case '&': case '\'':
      case '(': case ')': case '*': case '+': case ',': case ';': case '=': case '%': case '@':
        continue;
      default:
        return false;
    }
  }
  return true;
}

// Takes the port with its colon. Empty text and a lone ":" both pass, and the digits are not
// converted to a number.
bool validOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

std::expected<std::string, std::string> parseHost(std::string_view host) {
  if (!host.empty() && host[0] == '[') {
    auto close = host.rfind(']');
    if (close == std::string_view::npos) return std::unexpected("missing ']' in host");
    if (!validOptionalPort(host.substr(close + 1))) return std::unexpected("invalid port after host");
    // The zone of an IPv6 literal ("%25" + zone) decodes by zone rules.
    auto zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      // Three pieces, so that only the middle one follows zone rules: "[fe80::1%25en0]:80" splits
      // into "[fe80::1", "%25en0" and "]:80", and the result is "[fe80::1%en0]:80".
      auto a = unescape(host.substr(0, zone), Mode::host);
      auto b = unescape(host.substr(zone, close - zone), Mode::zone);
      auto c = unescape(host.substr(close), Mode::host);
      if (!a || !b || !c) return std::unexpected("invalid host");
      return *a + *b + *c;
    }
  } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
    if (!validOptionalPort(host.substr(colon))) return std::unexpected("invalid port");
  }
  auto h = unescape(host, Mode::host);
  if (!h) return std::unexpected("invalid host");
  return *h;
}

// Decoding loses a distinction: "/a%2Fb" and "/a/b" both give the path "/a/b". The first differs
// from the default escaping, so rawPath keeps it; for the second rawPath is empty. On failure u is
// left unchanged.
bool setPath(Url& u, std::string_view raw) {
  auto p = unescape(raw, Mode::path);
  if (!p) return false;
  u.path = *p;
  u.rawPath = escapesTo(u.path, raw, Mode::path) ? "" : std::string(raw);
  return true;
}

std::string escapedPath(const Url& u) {
  // The fields of a Url can be changed after parsing, so rawPath counts only while it still
  // decodes to path; otherwise path is escaped afresh.
  if (!u.rawPath.empty() && validEncoded(u.rawPath, Mode::path)) {
    auto p = unescape(u.rawPath, Mode::path);
    if (p && *p == u.path) return u.rawPath;
  }
  // The default escaping would turn the special path "*" into "%2A".
  if (u.path == "*") return "*";
  return escape(u.path, Mode::path);
}

std::string escapedFragment(const Url& u) {
  if (!u.rawFragment.empty() && validEncoded(u.rawFragment, Mode::fragment)) {
    auto f = unescape(u.rawFragment, Mode::fragment);
    if (f && *f == u.fragment) return u.rawFragment;
  }
  return escape(u.fragment, Mode::fragment);
}

// Splits "scheme:rest"; no scheme when the text does not start with one.
std::expected<std::pair<std::string_view, std::string_view>, std::string> getScheme(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) return std::pair{std::string_view{}, s};
      continue;
    }
    if (c == ':') {
      if (i == 0) return std::unexpected("missing protocol scheme");
      return std::pair{s.substr(0, i), s.substr(i + 1)};
    }
    // A character that no scheme can hold came before any colon: in "a/b:c" the scan stops at '/',
    // and the later colon belongs to the path.
    return std::pair{std::string_view{}, s};
  }
  return std::pair{std::string_view{}, s};
}

}  // namespace

std::expected<Url, std::string> parseUrl(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return std::unexpected("invalid control character in URL");
  Url u;
  std::string_view rest = text;
  // The fragment is cut off first, so that a '?', '/' or ':' inside it is not taken for a query,
  // path or scheme.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    auto frag = rest.substr(hash + 1);
    auto f = unescape(frag, Mode::fragment);
    if (!f) return std::unexpected("invalid URL escape in fragment");
    u.fragment = *f;
    u.rawFragment = escapesTo(u.fragment, frag, Mode::fragment) ? "" : std::string(frag);
    rest = rest.substr(0, hash);
  }
  if (rest == "*") { u.path = "*"; return u; }
  auto sch = getScheme(rest);
  if (!sch) return std::unexpected(sch.error());
  u.scheme = asciiLower(sch->first);
  rest = sch->second;

  if (rest.ends_with('?') && std::count(rest.begin(), rest.end(), '?') == 1) {
    u.forceQuery = true;
    rest.remove_suffix(1);
  } else if (auto q = rest.find('?'); q != std::string_view::npos) {
    u.rawQuery = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }

  if (!rest.starts_with('/')) {
    // The query and fragment are already stored by now, so an opaque URL such as
    // "mailto:x?subject=y" keeps them. Without a scheme, "1a:b" is refused below.
    if (!u.scheme.empty()) { u.opaque = rest; return u; }
    auto slash = rest.find('/');
    if (rest.substr(0, slash).find(':') != std::string_view::npos)
      return std::unexpected("first path segment in URL cannot contain colon");
  }

  if ((!u.scheme.empty() || !rest.starts_with("///")) && rest.starts_with("//")) {
    auto authEnd = rest.find('/', 2);
    std::string_view authority = rest.substr(2, authEnd == std::string_view::npos ? std::string_view::npos : authEnd - 2);
    rest = authEnd == std::string_view::npos ? std::string_view{} : rest.substr(authEnd);
    std::string_view hostPart = authority;
    // The last '@' ends the userinfo: "a@b@host" gives the userinfo "a@b" and the host "host".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      auto info = authority.substr(0, at);
      if (!validUserinfo(info)) return std::unexpected("invalid userinfo");
      u.hasUser = true;
      u.userinfo = info;
      hostPart = authority.substr(at + 1);
    }
    auto h = parseHost(hostPart);
    if (!h) return std::unexpected(h.error());
    u.host = *h;
  }
  if (!setPath(u, rest)) return std::unexpected("invalid URL escape in path");
  return u;
}

std::string urlString(const Url& u) {
  std::string out;
  if (!u.scheme.empty()) out += u.scheme + ":";
  if (!u.opaque.empty()) {
    out += u.opaque;
  } else {
    if (!u.scheme.empty() || !u.host.empty() || u.hasUser) {
      if (!u.host.empty() || !u.path.empty() || u.hasUser) out += "//";
      if (u.hasUser) out += u.userinfo + "@";
      if (!u.host.empty()) out += escape(u.host, Mode::host);
    }
    std::string path = escapedPath(u);
    // Without this slash the host "h" and the path "x" would run together as "hx".
    if (!path.empty() && path[0] != '/' && !u.host.empty()) out += '/';
    if (out.empty()) {
      // With no authority written, a path that starts with "//" would read as one: its second
      // slash is written escaped, which reads back as the same path.
      if (path.starts_with("//")) path.replace(1, 1, "%2F");
      // A relative path whose first segment holds a colon would read as a scheme.
      auto seg = path.substr(0, path.find('/'));
      if (seg.find(':') != std::string::npos) out += "./";
    }
    out += path;
  }
  if (u.forceQuery || !u.rawQuery.empty()) out += "?" + u.rawQuery;
  if (!u.fragment.empty()) out += "#" + escapedFragment(u);
  return out;
}

std::string formEncode(std::string_view s) { return escape(s, Mode::queryComponent); }
std::string pathEscape(std::string_view s) { return escape(s, Mode::path); }
std::optional<std::string> formDecode(std::string_view s) { return unescape(s, Mode::queryComponent); }

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view q) {
  std::vector<std::pair<std::string, std::string>> out;
  // Empty pieces are skipped and the first '=' splits a pair: "a=1&&b=c=d&e" gives a with "1", b
  // with "c=d" and e with an empty value.
  while (!q.empty()) {
    auto amp = q.find('&');
    auto pair = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view{} : q.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    auto key = pair.substr(0, eq);
    auto value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    if (key.find(';') != std::string_view::npos) continue;
    auto k = formDecode(key);
    auto v = formDecode(value);
    if (!k || !v) continue;
    out.emplace_back(std::move(*k), std::move(*v));
  }
  return out;
}

// key is compared with decoded names, so it is passed unescaped. Each call decodes the whole
// query, and an absent key gives the same result as an empty value.
std::string queryValue(std::string_view rawQuery, std::string_view key) {
  for (auto& [k, v] : parseQuery(rawQuery))
    if (k == key) return v;
  return {};
}

}  // namespace bh
