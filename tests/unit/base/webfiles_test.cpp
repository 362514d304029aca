/*
 * Compares the carried web files with their sources in the web folder, including their names and
 * order.
 */
#include "base/webfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace bh {
namespace {

TEST(WebFiles, TheSixFilesInNameOrderByteForByte) {
  auto files = webFiles();
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"icon.png", "icon48.png", "index.html", "logo.svg", "mark.svg", "setup.html"}));
  for (const auto& f : files) {
    // Binary mode matters on Windows, where text mode would turn CRLF into LF and spoil the
    // comparison.
    std::ifstream in(std::string(BH_SOURCE_DIR) + "/web/" + f.name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), f.bytes()) << f.name;
  }
}

}  // namespace
}  // namespace bh
