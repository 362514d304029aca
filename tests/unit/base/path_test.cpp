/*
 * Pins down how Windows paths are cleaned, split, joined, classified and turned into file
 * addresses. The functions work on the text of the path alone, so the drives and shares named here
 * need not exist. Both separators are accepted on input, but only some functions rewrite them:
 * cleanPath turns slashes into backslashes, while parentOf and joinPath leave the existing ones
 * alone.
 */
#include "base/path.h"

#include <gtest/gtest.h>

namespace bh {
namespace {

TEST(Paths, CleanPath) {
  // Letter case is kept, and a trailing separator goes except in a bare root, since "C:" without
  // it would mean the drive's current folder. A ".." at the root has nothing to remove and is
  // dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"c:/program files (x86)/steam", "c:\\program files (x86)\\steam"},
      {"C:\\Steam\\", "C:\\Steam"},
      {"C:\\\\Games\\.\\x\\..\\Steam", "C:\\Games\\Steam"},
      {"C:\\", "C:\\"},
      {"C:\\..\\Steam", "C:\\Steam"},
      {"\\\\nas\\games\\Steam\\", "\\\\nas\\games\\Steam"},
      {"D:\\Games [SSD]\\Steam", "D:\\Games [SSD]\\Steam"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(cleanPath(in), want) << in;
}

TEST(Paths, ParentAndFileName) {
  // The split is at the last separator of either kind, so a path ending in one has an empty file
  // name. "\\b.exe" and "b.exe" both give an empty parent: callers cannot tell the two apart by
  // it.
  struct Case { const char* path; const char* parent; const char* file; } cases[] = {
      {"C:\\a\\b.exe", "C:\\a", "b.exe"},
      {"C:/a/b.exe", "C:/a", "b.exe"},
      {"C:\\a/b\\", "C:\\a/b", ""},
      {"b.exe", "", "b.exe"},
      {"\\b.exe", "", "b.exe"},
      {"", "", ""},
  };
  for (auto c : cases) {
    EXPECT_EQ(parentOf(c.path), c.parent) << c.path;
    EXPECT_EQ(fileNameOf(c.path), c.file) << c.path;
  }
  EXPECT_EQ(fileNameOf(std::wstring_view(L"C:\\Games\\cs2.exe")), L"cs2.exe");
}

TEST(Paths, JoinAddsOneSeparator) {
  EXPECT_EQ(joinPath("C:\\a", "b"), "C:\\a\\b");
  EXPECT_EQ(joinPath("C:\\a\\", "b"), "C:\\a\\b");
  EXPECT_EQ(joinPath("c:/a/", "b"), "c:/a/b");
  EXPECT_EQ(joinPath("", "b"), "b");
}

TEST(Paths, FullPathsNameNoCurrentFolderOrDrive) {
  for (const char* p : {"C:\\x", "c:/x", "\\\\server\\share", "//server/share"}) EXPECT_TRUE(isFullPath(p)) << p;
  // "C:" and "C:x" depend on the drive's current folder and "\\x" on the current drive, so none of
  // them is full. A drive must be a letter, which rules out "1:\\x".
  for (const char* p : {"", "x", "C:", "C:x", "\\x", "1:\\x", ".\\x"}) EXPECT_FALSE(isFullPath(p)) << p;
}

// Folder creation starts right after this root: for a share, below the share.
TEST(Paths, RootLengthCoversWhatCannotBeCreated) {
  const std::pair<const char*, std::size_t> cases[] = {
      {R"(C:\Users\Ann)", 3},
      {"C:", 2},
      {"c:/x", 3},
      {R"(\\server\share\Users\Ann)", 15},
      {R"(\\server\share)", 14},
      {"//server/share/x", 15},
      {R"(\\?\C:\Users)", 7},
      {R"(\\?\UNC\server\share\Users)", 21},
      {R"(\Users)", 1},
      {R"(Users\Ann)", 0},
      {"", 0},
  };
  for (auto [path, n] : cases) EXPECT_EQ(rootLength(path), n) << path;
}

TEST(Paths, PlainFormOfAProgramsOwnPath) {
  struct Case { const char* in; const char* want; } cases[] = {
      {R"(\\?\C:\Users\Ann\b.exe)", R"(C:\Users\Ann\b.exe)"},
      {R"(\\?\UNC\files\home\b.exe)", R"(\\files\home\b.exe)"},
      {R"(\\?\unc\files\home\b.exe)", R"(\\files\home\b.exe)"},
      {R"(UNC\files\home\b.exe)", R"(\\files\home\b.exe)"},
      {R"(\\?\Volume{1234}\b.exe)", R"(\\?\Volume{1234}\b.exe)"},  // no plain form
      {R"(C:\UNC\b.exe)", R"(C:\UNC\b.exe)"},
      {R"(\\files\home\b.exe)", R"(\\files\home\b.exe)"},
      {R"(UNCLE\b.exe)", R"(UNCLE\b.exe)"},
  };
  for (const auto& c : cases) EXPECT_EQ(plainPath(c.in), c.want) << c.in;
}

TEST(Paths, FileAddressHasThreeSlashesAndAnEscapedPath) {
  // A drive path has an empty host, hence three slashes; a share's server becomes the host, hence
  // two. Other characters are escaped per UTF-8 byte, so ä becomes %C3%A4.
  EXPECT_EQ(fileURLOfPath("C:\\Users\\Ana Maria\\AppData\\Local\\Brenthollow\\app\\index.html"),
            "file:///C:/Users/Ana%20Maria/AppData/Local/Brenthollow/app/index.html");
  EXPECT_EQ(fileURLOfPath("C:\\Users\\O'Brien #1\\x%y\\ä.html"), "file:///C:/Users/O%27Brien%20%231/x%25y/%C3%A4.html");
  EXPECT_EQ(fileURLOfPath("\\\\files\\home\\Ana Maria\\app\\index.html"), "file://files/home/Ana%20Maria/app/index.html");
}

}  // namespace
}  // namespace bh
