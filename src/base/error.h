#pragma once
// The error of an operation that can fail: what was done, to which path, and the system's reason.
#include <string>

namespace bh {

struct Error {
  std::string op;      // "create folder", "write", "rename", ...
  std::string path;    // may be empty when no path is involved
  std::string reason;  // the system's own words

  // "write C:\x\y: Access is denied." - the text shown after the installer's failure message.
  std::string text() const {
    std::string s = op;
    if (!path.empty()) s += " " + path;
    if (!reason.empty()) s += ": " + reason;
    return s;
  }
};

}  // namespace bh
