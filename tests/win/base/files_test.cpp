// refreshFile: the carried pages are put in place at every start, and only a file whose bytes
// differ is written again.
#include <gtest/gtest.h>

#include "../support.h"
#include "base/fs_win.h"

namespace bh::test {
namespace {

// The file's last-write time, or 0 when it cannot be read.
uint64_t writeTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &a)) return 0;
  return uint64_t(a.ftLastWriteTime.dwHighDateTime) << 32 | a.ftLastWriteTime.dwLowDateTime;
}

// Dates the file back to 2001, so any write afterwards shows as a later time.
void dateBack(const std::string& path) {
  unique_file f(CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(f);
  FILETIME old{0xC89DC000, 0x01C07385};  // 2001-01-01
  ASSERT_TRUE(SetFileTime(f.get(), nullptr, nullptr, &old));
}

TEST(RefreshFile, WritesOnlyWhatDiffers) {
  ScratchDir dir("refresh");
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file yet
    const char* wanted;
    bool written;
  };
  const Case cases[] = {
      {"missing", nullptr, "<html>", true},
      {"same bytes", "<html>", "<html>", false},
      {"same size, other bytes", "<html>", "<HTML>", true},
      {"longer", "<html>", "<html> ", true},
      {"shorter", "<html> ", "<html>", true},
      {"emptied", "<html>", "", true},
      {"empty stays empty", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / (std::string(c.name) + ".html");
    uint64_t before = 0;
    if (c.before) {
      ASSERT_TRUE(writeFile(path, c.before));
      dateBack(path);
      before = writeTime(path);
      ASSERT_NE(before, 0u);
    }
    ASSERT_TRUE(refreshFile(path, c.wanted));
    EXPECT_EQ(readFile(path).value_or("<unreadable>"), c.wanted);
    EXPECT_EQ(writeTime(path) != before, c.written);
  }
}

TEST(RefreshFile, FileHeldOpenForReadingIsNoFailureWhenUnchanged) {
  // Another process (the view showing the page, a scanner) may hold a carried file open for reading
  // only: a start that finds it unchanged must not fail on it, one that must change it reports the
  // write it could not make.
  ScratchDir dir("refresh-held");
  std::string same = dir / "same.svg", other = dir / "other.svg";
  ASSERT_TRUE(writeFile(same, "<svg/>"));
  ASSERT_TRUE(writeFile(other, "<svg>"));
  auto hold = [](const std::string& path) {
    return unique_file(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  };
  unique_file heldSame = hold(same), heldOther = hold(other);
  ASSERT_TRUE(heldSame && heldOther);
  EXPECT_TRUE(refreshFile(same, "<svg/>"));
  auto r = refreshFile(other, "<svg/>");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().op, "open");
  EXPECT_EQ(r.error().path, other);
}

}  // namespace
}  // namespace bh::test
