#include "host/webview2.h"

#include "base/path.h"

#include <vector>

namespace bh {

namespace {

// The folder name three levels above the file: ...\<version>\EBWebView\x64\EmbeddedBrowserWebView.dll
std::string_view versionOf(std::string_view path) {
  for (int up = 0; up < 3; ++up) path = parentOf(path);
  return fileNameOf(path);
}

std::vector<long long> partsOf(std::string_view v) {
  std::vector<long long> parts;
  for (;;) {
    std::size_t dot = v.find('.');
    std::string_view p = v.substr(0, dot);
    long long n = 0;  // leading digits only, like atoi; 0 when there are none
    for (char c : p) {
      if (c < '0' || c > '9') break;
      if (n < 1'000'000'000'000LL) n = n * 10 + (c - '0');
    }
    parts.push_back(n);
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

bool verLess(std::string_view a, std::string_view b) {
  auto pa = partsOf(versionOf(a)), pb = partsOf(versionOf(b));
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i)
    if (pa[i] != pb[i]) return pa[i] < pb[i];
  return pa.size() < pb.size();
}

}  // namespace bh
