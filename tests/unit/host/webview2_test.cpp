/*
 * Checks that verLess orders two runtime DLL paths by the version folder inside them, comparing
 * dotted parts as numbers.
 */
#include "host/webview2.h"

#include <gtest/gtest.h>

#include <string>

namespace bh {
namespace {

std::string dll(const std::string& version) {
  return "C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\" + version +
         "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

TEST(WebView2, NewerRuntimeVersionsSortLater) {
  // 1.9 precedes 1.10 because 9 < 10, and 1.2 precedes 1.2.3. Parts with letters sort as if x were
  // 0 and 7a were 7.
  struct Case { const char* a; const char* b; bool less; } cases[] = {
      {"99.0.1150.38", "120.0.2210.61", true}, {"120.0.2210.61", "99.0.1150.38", false},
      {"1.9", "1.10", true},                   {"1.2", "1.2.3", true},
      {"1.2.3", "1.2", false},                 {"1.2.3", "1.2.3", false},
      {"x.1", "0.2", true},                    {"7a.0", "7.1", true},
  };
  for (auto c : cases) EXPECT_EQ(verLess(dll(c.a), dll(c.b)), c.less) << c.a << " < " << c.b;
}

}  // namespace
}  // namespace bh
