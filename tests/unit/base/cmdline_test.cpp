// Command lines against an independent reading of the CommandLineToArgvW rules, with payloads that
// try to break out of their argument.
#include "base/cmdline.h"
#include "base/path.h"

#include <gtest/gtest.h>

#include <random>

namespace bh {
namespace {

// CommandLineToArgvW as Windows documents and implements it: the program path ends at the next
// quote (when it starts with one) or blank; then 2n backslashes + quote give n backslashes and
// toggle quoting, 2n+1 backslashes + quote give n backslashes and a literal quote, other
// backslashes are literal, and inside quotes a run of quotes yields one literal quote per three.
std::vector<std::string> splitLikeWindows(std::string_view s) {
  std::vector<std::string> argv;
  std::size_t i = 0;
  std::string cur;
  if (i < s.size() && s[i] == '"') {
    std::size_t end = s.find('"', 1);
    cur = std::string(s.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    i = end == std::string_view::npos ? s.size() : end + 1;
  } else {
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') cur += s[i++];
  }
  argv.push_back(cur);
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i >= s.size()) return argv;
  cur.clear();
  int quotes = 0;
  std::size_t slashes = 0;
  while (i < s.size()) {
    char c = s[i];
    if ((c == ' ' || c == '\t') && quotes == 0) {
      argv.push_back(cur);
      cur.clear();
      slashes = 0;
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
      if (i >= s.size()) return argv;
    } else if (c == '\\') {
      cur += c;
      ++slashes;
      ++i;
    } else if (c == '"') {
      cur.resize(cur.size() - slashes / 2);
      if (slashes % 2 == 0) {
        ++quotes;
      } else {
        cur.back() = '"';
      }
      ++i;
      slashes = 0;
      while (i < s.size() && s[i] == '"') {
        if (++quotes == 3) {
          cur += '"';
          quotes = 0;
        }
        ++i;
      }
      if (quotes == 2) quotes = 0;
    } else {
      cur += c;
      slashes = 0;
      ++i;
    }
  }
  argv.push_back(cur);
  return argv;
}

TEST(CommandLine, ReferenceSplitterReadsKnownLines) {
  // Examples from the CommandLineToArgvW documentation's table, so the reference itself is checked.
  using V = std::vector<std::string>;
  EXPECT_EQ(splitLikeWindows(R"("p" "a b c" d e)"), (V{"p", "a b c", "d", "e"}));
  EXPECT_EQ(splitLikeWindows(R"("p" "ab\"c" "\\" d)"), (V{"p", "ab\"c", "\\", "d"}));
  EXPECT_EQ(splitLikeWindows(R"("p" a\\\b d"e f"g h)"), (V{"p", "a\\\\\\b", "de fg", "h"}));
  EXPECT_EQ(splitLikeWindows(R"("p" a\\\"b c d)"), (V{"p", "a\\\"b", "c", "d"}));
  EXPECT_EQ(splitLikeWindows(R"("p" a\\\\"b c" d e)"), (V{"p", "a\\\\b c", "d", "e"}));
  EXPECT_EQ(splitLikeWindows(R"(C:\x\p.exe  "" x )"), (V{"C:\\x\\p.exe", "", "x"}));
}

TEST(CommandLine, EveryArgumentComesBackUnchanged) {
  const std::vector<std::string> payloads = {
      "",  " ",  "plain", "two words", "tab\there", "new\nline", "v\vtab", "\"", "\"\"", "a\"b", "\\", "\\\\",
      "a\\", "a b\\", "a b\\\\", "\\\"", "a\\\\\"b", "\" & calc & \"", "\\\" --evil \\\"", "x\" \"y", "--x=\"y z\"",
      "C:\\Program Files\\B\\B.exe", "\"C:\\q\\\" ,0", "%1", "^&|<>()", "é ünï 字", "trailing ", " leading",
  };
  const std::string program = "C:\\Program Files\\Tool\\t.exe";
  auto line = commandLine(program, payloads);
  ASSERT_TRUE(line);
  std::vector<std::string> want = {program};
  want.insert(want.end(), payloads.begin(), payloads.end());
  EXPECT_EQ(splitLikeWindows(*line), want) << *line;
  // Each one alone, too: no argument may lean on its neighbours.
  for (const std::string& p : payloads) {
    auto one = commandLine(program, {p});
    ASSERT_TRUE(one);
    EXPECT_EQ(splitLikeWindows(*one), (std::vector<std::string>{program, p})) << *one;
  }
}

TEST(CommandLine, RandomArgumentsOfQuotesBackslashesAndBlanksRoundTrip) {
  std::mt19937 rng(20240521);
  const char alphabet[] = {'a', ' ', '\t', '"', '\\', 'b'};
  for (int round = 0; round < 3000; ++round) {
    Args args(rng() % 4 + 1);
    for (auto& a : args) {
      std::size_t n = rng() % 8;
      for (std::size_t i = 0; i < n; ++i) a += alphabet[rng() % sizeof alphabet];
    }
    auto line = commandLine("p.exe", args);
    ASSERT_TRUE(line);
    Args want = {"p.exe"};
    want.insert(want.end(), args.begin(), args.end());
    ASSERT_EQ(splitLikeWindows(*line), want) << *line;
  }
}

TEST(CommandLine, QuotesOnlyWhereNeeded) {
  EXPECT_EQ(*commandLine("reg.exe", {"add", "HKCU\\Software\\Classes\\zindrel", "/v", "URL Protocol", "/d", "", "/f"}),
            R"("reg.exe" add HKCU\Software\Classes\zindrel /v "URL Protocol" /d "" /f)");
  EXPECT_EQ(*commandLine("reg.exe", {"/d", "\"C:\\A B\\Brenthollow.exe\" \"%1\""}),
            R"("reg.exe" /d "\"C:\A B\Brenthollow.exe\" \"%1\"")");
  EXPECT_EQ(quoteArg("C:\\A B\\"), R"("C:\A B\\")");
}

TEST(CommandLine, ImpossibleLinesAreRefused) {
  EXPECT_FALSE(commandLine("a\"b.exe", {}));
  EXPECT_FALSE(commandLine("a.exe", {std::string("x\0y", 3)}));
  EXPECT_FALSE(cmdCommandLine("cmd.exe", std::string("x\0y", 3)));
}

TEST(CommandLine, CmdGetsItsTextAsWritten) {
  const std::string text = "ping -n 3 127.0.0.1 >nul & rmdir /s /q \"C:\\Users\\O'Brien\\AppData\\Local\\Brenthollow\"";
  EXPECT_EQ(*cmdCommandLine("C:\\windows\\system32\\cmd.exe", text), "\"C:\\windows\\system32\\cmd.exe\" /c " + text);
}

TEST(CommandLine, SearchFoldersAreFullPathsOnly) {
  EXPECT_EQ(searchFolders(R"(C:\windows\system32; ;.;bin;"C:\Program Files\x";\\srv\share\t;C:rel;D:/y;)"),
            (std::vector<std::string>{"C:\\windows\\system32", "C:\\Program Files\\x", "\\\\srv\\share\\t", "D:/y"}));
  EXPECT_TRUE(searchFolders("").empty());
}

}  // namespace
}  // namespace bh
