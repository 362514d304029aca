#include "base/path.h"

#include <vector>

namespace bh {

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
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!rooted) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = root + (rooted ? "\\" : "");
  for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "\\" : "") + parts[k];
  if (out.empty()) out = ".";
  return out;
}

}  // namespace bh
