#pragma once
// Choosing among installed WebView2 runtimes by version.
#include <string_view>

namespace bh {

// Version order of two runtime library paths: the version is the folder three levels above the
// library file, compared part by part at the dots by each part's leading digits.
bool verLess(std::string_view a, std::string_view b);

}  // namespace bh
