/*
 * Splits, cleans and classifies Windows paths purely as text, keeping no state between calls. Only
 * cleanPath resolves "." and ".."; the others take those elements as ordinary names. plainPath
 * relies on isFullPath to decide whether a prefix may go, and fileURLOfPath turns the slashes
 * before it escapes.
 */
#include "base/path.h"

#include <vector>

#include "base/url.h"

namespace bh {

// The result is a view into the argument, so the caller's string must outlive it. The separator is
// dropped even at a root: "C:\b.exe" gives "C:", not "C:\".
std::string_view parentOf(std::string_view path) {
  std::size_t sep = path.find_last_of("\\/");
  return sep == std::string_view::npos ? std::string_view() : path.substr(0, sep);
}

std::string_view fileNameOf(std::string_view path) {
  std::size_t sep = path.find_last_of("\\/");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::wstring_view fileNameOf(std::wstring_view path) {
  std::size_t sep = path.find_last_of(L"\\/");
  return sep == std::wstring_view::npos ? path : path.substr(sep + 1);
}

std::string cleanPath(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  // Keep the root ("C:\", "\\server\share\" or "\") and clean the rest.
  std::string root;
  std::size_t i = 0;
  if (p.size() >= 2 && p[1] == ':') {
    root = p.substr(0, 2);
    i = 2;
  } else if (p.starts_with("\\\\")) {
    // For "\\server\share\x", a is the separator after the server and b the one after the share,
    // so the root is "\\server\share". With no b the whole text is root.
    std::size_t a = p.find('\\', 2), b = a == std::string::npos ? a : p.find('\\', a + 1);
    root = p.substr(0, b);
    i = root.size();
  }
  bool rooted = i < p.size() && p[i] == '\\';
  std::vector<std::string> parts;
  while (i < p.size()) {
    std::size_t j = p.find('\\', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    if (part == "..") {
      // A rooted path drops a ".." with nothing left to remove: "C:\a\..\..\b" becomes "C:\b". An
      // unrooted one must keep it, so "a\..\..\b" becomes "..\b".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!rooted) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = root + (rooted ? "\\" : "");
  for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "\\" : "") + parts[k];
  // Reached by empty input and by paths that cancel out, such as "a\..".
  if (out.empty()) out = ".";
  return out;
}

std::string joinPath(std::string a, std::string_view b) {
  if (!a.empty() && a.back() != '\\' && a.back() != '/') a += '\\';
  return a.append(b);
}

std::size_t rootLength(std::string_view p) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  // Past `count` more separators from `from` (or to the end), the separator included.
  auto past = [&](std::size_t from, int count) {
    std::size_t i = from;
    while (count-- > 0) {
      while (i < p.size() && !slash(p[i])) ++i;
      if (i < p.size()) ++i;
    }
    return i;
  };
  // 0 can mean "no drive here" because a match returns at least at + 2.
  auto drive = [&](std::size_t at) {
    if (p.size() < at + 2 || p[at + 1] != ':') return std::size_t(0);
    return p.size() > at + 2 && slash(p[at + 2]) ? at + 3 : at + 2;
  };
  // Must come before the plain share test, which this prefix also passes: "\\?\UNC\server\share\x"
  // would then end its root at 8, before the server, instead of after the share.
  if (p.size() >= 4 && slash(p[0]) && slash(p[1]) && (p[2] == '?' || p[2] == '.') && slash(p[3])) {
    if (std::size_t d = drive(4)) return d;
    std::string_view rest = p.substr(4);
    if (rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
        (rest[2] == 'C' || rest[2] == 'c') && slash(rest[3]))
      return past(8, 2);
    return past(4, 1);
  }
  if (p.size() >= 2 && slash(p[0]) && slash(p[1])) return past(2, 2);
  if (std::size_t d = drive(0)) return d;
  return !p.empty() && slash(p[0]) ? 1 : 0;
}

std::string plainPath(std::string_view p) {
  auto unc = [](std::string_view s) {
    return s.size() > 4 && (s[0] == 'U' || s[0] == 'u') && (s[1] == 'N' || s[1] == 'n') && (s[2] == 'C' || s[2] == 'c') &&
           s[3] == '\\';
  };
  if (p.starts_with("\\\\?\\")) {
    std::string_view rest = p.substr(4);
    if (unc(rest)) return "\\\\" + std::string(rest.substr(4));
    // The prefix goes only if the remainder is still a full path; otherwise the result would turn
    // relative.
    if (isFullPath(rest)) return std::string(rest);
    return std::string(p);
  }
  // A program's own path is always full, so a relative "UNC\..." can only be a share.
  if (unc(p)) return "\\\\" + std::string(p.substr(4));
  return std::string(p);
}

// "C:x" and "\x" fail, since they depend on a current folder or drive.
bool isFullPath(std::string_view p) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  bool drive = p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
               slash(p[2]);
  bool unc = p.size() > 2 && slash(p[0]) && slash(p[1]);
  return drive || unc;
}

std::string fileURLOfPath(std::string_view windowsPath) {
  std::string path(windowsPath);
  for (char& c : path)
    if (c == '\\') c = '/';
  // "\\server\share\x" is "file://server/share/x", the form the view reports such a file by.
  if (path.starts_with("//")) return "file:" + pathEscape(path);
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  return "file://" + pathEscape(path);
}

}  // namespace bh
