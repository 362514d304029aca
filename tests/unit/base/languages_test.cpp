// The languages cross layers: the program's own texts (messages.cpp) and the text tables of the
// two carried pages must name the same languages, and each table must give every language every
// key it gives any.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/messages.h"
#include "base/webfiles.h"

namespace bh {
namespace {

using keysByLang = std::map<std::string, std::set<std::string>>;

std::string_view carried(std::string_view name) {
  for (const WebFile& f : webFiles())
    if (f.name == name) return f.bytes();
  return {};
}

// The page's `const TEXTS = {` table, as written there: a language per line "  xx: {", a key per
// line "    key: ...", the table closed by "};".
keysByLang pageTexts(std::string_view page) {
  keysByLang table;
  std::istringstream in{std::string(page)};
  std::string line, lang;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == "const TEXTS = {";
      continue;
    }
    if (line == "};") break;
    if (line.starts_with("  ") && line.ends_with(": {") && line[2] != ' ') {
      lang = line.substr(2, line.size() - 5);
      table[lang];
    } else if (line.starts_with("    ") && line[4] != ' ' && line.find(':') != std::string::npos) {
      table[lang].insert(line.substr(4, line.find(':') - 4));
    }
  }
  return table;
}

std::set<std::string> programLanguages() { return {kLanguages.begin(), kLanguages.end()}; }

TEST(Languages, EachPageGivesEveryLanguageEveryKey) {
  for (const char* name : {"index.html", "setup.html"}) {
    keysByLang table = pageTexts(carried(name));
    std::set<std::string> langs, keys;
    for (const auto& [lang, k] : table) {
      langs.insert(lang);
      keys.insert(k.begin(), k.end());
    }
    EXPECT_EQ(langs, programLanguages()) << name << ": the page and the program name other languages";
    EXPECT_GT(keys.size(), 10u) << name << ": the text table was not found";
    for (const auto& [lang, k] : table)
      for (const std::string& key : keys) EXPECT_TRUE(k.contains(key)) << name << ": " << lang << " has no " << key;
  }
}

}  // namespace
}  // namespace bh
