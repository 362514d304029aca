/*
 * Checks the handling of Steam's VDF text from the bottom up: splitting it into tokens, finding
 * the launch options of app 10, merging the wanted flags into them, quoting the result and editing
 * the whole text. Most tests walk a local table of inputs and expected results, and append the
 * input or a case name to a failure so the row can be told. The larger fixtures come from T and
 * config, which turn a readable layout into real tabs and wrap it in the outer blocks. The tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "steam/vdf.h"

namespace bh {
namespace {

// Fixtures are written with '>' for a tab, so Steam's layout (tabs and line feeds) stays visible.
std::string T(std::string_view s) {
  // Each '>' is replaced, so a fixture cannot contain a literal one. Text that already has tabs
  // passes through unchanged.
  std::string out(s);
  for (char& c : out)
    if (c == '>') c = '\t';
  return out;
}

// A localconfig.vdf around the given apps block contents, as Steam lays it out.
std::string config(std::string_view apps) {
  // The closing braces follow apps directly, so non-empty contents must end in a line feed.
  // Entries inside the apps block start at five tabs, their own contents at six; an empty argument
  // gives an empty apps block.
  return T(R"("UserLocalConfigStore"
{
>"Software"
>{
>>"Valve"
>>{
>>>"Steam"
>>>{
>>>>"apps"
>>>>{
)") + T(apps) + T(R"(>>>>}
>>>}
>>}
>}
}
)");
}

// An expected token. The offsets are bytes of the raw input, with end one past the last byte, and
// a string's span includes its quotes: "k" at the start is 0 to 3 while val is just k. Escapes
// make val shorter than the span suggests.
struct Tok {
  char kind;
  std::ptrdiff_t start, end;
  std::string val;
};

TEST(VdfLex, TokensWithOffsetsAndResolvedEscapes) {
  struct Case {
    std::string in;
    std::vector<Tok> out;
  };
  const Case cases[] = {
      {"", {}},
      {T("\"k\"\t\t\"v\"\n{\n}"), {{'s', 0, 3, "k"}, {'s', 5, 8, "v"}, {'{', 9, 10, ""}, {'}', 11, 12, ""}}},
      // A backslash gives the next byte alone: quote, backslash, and "n" without a line break.
      {R"("a\"b\\c\nd")", {{'s', 0, 12, "a\"b\\cnd"}}},
      // Braces and "//" inside a string belong to it.
      {R"("{//}" "x")", {{'s', 0, 6, "{//}"}, {'s', 7, 10, "x"}}},
      // A comment runs to the line feed; a single slash, unquoted words and [tags] are skipped.
      {"// \"no\" {\n/ word [$WIN32] \"yes\"", {{'s', 26, 31, "yes"}}},
      {"\"a\" // }", {{'s', 0, 3, "a"}}},
      // Unclosed strings run to the end; a final backslash contributes itself.
      {"\"open {", {{'s', 0, 7, "open {"}}},
      {"\"ab\\", {{'s', 0, 4, "ab\\"}}},
      {"\"x\\\"", {{'s', 0, 4, "x\""}}},
      // UTF-8 passes through as bytes.
      {"\"caf\xC3\xA9\"", {{'s', 0, 7, "caf\xC3\xA9"}}},
      {"}}{", {{'}', 0, 1, ""}, {'}', 1, 2, ""}, {'{', 2, 3, ""}}},
      // Long runs, scanned in blocks: stops found inside and after a block.
      {std::string(20, '\t') + "\"" + std::string(20, 'a') + "\\\"" + std::string(20, 'b') + "\"" + std::string(17, ' ') + "}",
       {{'s', 20, 64, std::string(20, 'a') + "\"" + std::string(20, 'b')}, {'}', 81, 82, ""}}},
      {"\"" + std::string(31, 'c') + "\\", {{'s', 0, 33, std::string(31, 'c') + "\\"}}},
  };
  for (const Case& c : cases) {
    vdfToks got = vdfLex(c.in);
    // Stops the test on a wrong count, because the loop below indexes the lexer's list by the
    // expected size.
    ASSERT_EQ(got.toks.size(), c.out.size()) << c.in;
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      const vdfTok& t = got.toks[i];
      EXPECT_EQ(char(t.kind), c.out[i].kind) << c.in << " #" << i;
      EXPECT_EQ(t.start, c.out[i].start) << c.in << " #" << i;
      EXPECT_EQ(t.end, c.out[i].end) << c.in << " #" << i;
      EXPECT_EQ(t.val(), c.out[i].val) << c.in << " #" << i;
    }
  }
}

TEST(VdfLex, EscapedValuesStayValidAfterTheListMoves) {
  // An escaped value is no plain slice of the input: a\\b takes four bytes there and three as a
  // value. Its resolved text has to be kept somewhere that survives the move, while the unescaped
  // middle token covers the simpler case.
  std::string text = R"("a\\b" "plain" "c\"d")";
  vdfToks moved = vdfLex(text);
  vdfToks list = std::move(moved);
  ASSERT_EQ(list.toks.size(), 3u);
  EXPECT_EQ(list.toks[0].val(), "a\\b");
  EXPECT_EQ(list.toks[1].val(), "plain");
  EXPECT_EQ(list.toks[2].val(), "c\"d");
}

TEST(VdfLocate, FindsTheAppBlockAndItsLaunchOptions) {
  struct Case {
    const char* name;
    std::string text;
    bool apps, app;
    // An empty string here would mean options that are present but empty, which is different from
    // null.
    const char* opts;  // expected value, or null for none
  };
  // The names of the two outermost blocks are free ("a" and "b" work), but steam must be the third
  // level, with apps directly inside it and "10" directly inside that. Block names and the options
  // key ignore case. The id is compared as text, so "010" is not 10.
  const Case cases[] = {
      {"options", config(">>>>>\"10\"\n>>>>>{\n>>>>>>\"LaunchOptions\">>\"-novid\"\n>>>>>}\n"), true, true, "-novid"},
      {"key in lower case",
       config(">>>>>\"10\"\n>>>>>{\n>>>>>>\"launchoptions\">>\"-x\"\n>>>>>}\n"), true, true, "-x"},
      {"block names in other cases",
       T("\"a\"{\"b\"{\"STEAM\"{\"Apps\"{\"10\"{\"LaunchOPTIONS\" \"-y\"}}}}}"), true, true, "-y"},
      {"no options", config(">>>>>\"10\"\n>>>>>{\n>>>>>>\"LastPlayed\">>\"1\"\n>>>>>}\n"), true, true, nullptr},
      {"no block 10", config(">>>>>\"730\"\n>>>>>{\n>>>>>}\n"), true, false, nullptr},
      {"app id must match exactly", config(">>>>>\"010\"\n>>>>>{\n>>>>>>\"LaunchOptions\">>\"-z\"\n>>>>>}\n"), true,
       false, nullptr},
      {"options nested deeper do not count",
       config(">>>>>\"10\"\n>>>>>{\n>>>>>>\"cloud\"\n>>>>>>{\n>>>>>>>\"LaunchOptions\">>\"-deep\"\n>>>>>>}\n>>>>>}\n"),
       true, true, nullptr},
      {"a key named LaunchOptions in the options' place",
       config(">>>>>\"10\"\n>>>>>{\n>>>>>>\"LaunchOptions\">>\"LaunchOptions\"\n>>>>>}\n"), true, true,
       "LaunchOptions"},
      {"no apps block", T("\"UserLocalConfigStore\"\n{\n>\"Software\"\n>{\n>>\"Valve\"\n>>{\n>>>\"Steam\"\n>>>{\n>>>}\n>>}\n>}\n}\n"),
       false, false, nullptr},
      {"steam block inside only one other", T("\"Software\"{\"Steam\"{\"apps\"{\"10\"{\"LaunchOptions\" \"-q\"}}}}"), false,
       false, nullptr},
      {"apps not directly inside steam", T("\"a\"{\"b\"{\"Steam\"{\"x\"{\"apps\"{\"10\"{\"LaunchOptions\" \"-q\"}}}}}}"),
       false, false, nullptr},
      {"stray closing braces pop nothing", T("}}\"a\"{\"b\"{\"steam\"{\"apps\"{}}}}"), true, false, nullptr},
  };
  for (const Case& c : cases) {
    vdfLoc loc = vdfLocate(c.text);
    EXPECT_EQ(loc.appsEnd != -1, c.apps) << c.name;
    EXPECT_EQ(loc.appEnd != -1, c.app) << c.name;
    ASSERT_EQ(loc.opts.has_value(), c.opts != nullptr) << c.name;
    if (c.opts) {
      EXPECT_EQ(loc.opts->val, c.opts) << c.name;
      // The span must cover the quotes too, since an edit replaces the whole token: -novid has six
      // bytes and its span eight. Comparing with the requoted value works because these fixtures
      // contain no escapes that requoting would change.
      EXPECT_EQ(c.text.substr(loc.opts->start, loc.opts->end - loc.opts->start), vdfQuote(c.opts)) << c.name;
    }
    if (loc.appsEnd != -1) {
      // The offset is that of the closing brace itself, so text inserted there still lands inside
      // the block.
      EXPECT_EQ(c.text[loc.appsEnd], '}') << c.name;
    }
    if (loc.appEnd != -1) {
      EXPECT_EQ(c.text[loc.appEnd], '}') << c.name;
    }
  }
}

TEST(VdfLocate, SecondAppBlockKeepsTheFirstEndAndTheLastOptions) {
  std::string text = config(
      ">>>>>\"10\"\n>>>>>{\n>>>>>>\"LaunchOptions\">>\"first\"\n>>>>>}\n"
      ">>>>>\"10\"\n>>>>>{\n>>>>>>\"LaunchOptions\">>\"second\"\n>>>>>}\n");
  vdfLoc loc = vdfLocate(text);
  // The first closing brace after the word "first" ends the first block 10, which avoids counting
  // offsets by hand.
  std::ptrdiff_t firstClose = std::ptrdiff_t(text.find('}', text.find("first")));
  EXPECT_EQ(loc.appEnd, firstClose);
  ASSERT_TRUE(loc.opts);
  EXPECT_EQ(loc.opts->val, "second");
  EXPECT_GT(loc.appsEnd, loc.opts->end);
}

TEST(VdfFlags, HasFlags) {
  // Order, case and spacing do not matter, but the 0 must come right after +m_rawinput: the same
  // words with the 0 before it fail.
  const std::pair<const char*, bool> cases[] = {
      {"-window -noborder +m_rawinput 0", true},
      {"+M_RAWINPUT 0 -NoBorder\t-novid  -WINDOW", true},
      {"-window -noborder +m_rawinput 1", false},
      {"-window -noborder 0 +m_rawinput", false},
      {"-window +m_rawinput 0", false},
      {"+m_rawinput 1 -w 1280", false},
      {"", false},
  };
  for (auto [in, want] : cases) EXPECT_EQ(hasFlags(in), want) << in;
}

TEST(VdfFlags, MergeFlags) {
  // Old window flags and +m_rawinput are dropped, then the fixed set goes at the end. The word
  // after +m_rawinput goes with it only when it is a value: "+m_rawinput 1 -w 1280" loses the 1,
  // while "+m_rawinput -novid" keeps -novid. Other words keep their order and case, and runs of
  // spaces shrink to one.
  const std::pair<const char*, const char*> cases[] = {
      {"", "-window -noborder +m_rawinput 0"},
      {"  \t ", "-window -noborder +m_rawinput 0"},
      {"-novid -fullscreen +m_rawinput 1 +fps_max 100", "-novid +fps_max 100 -window -noborder +m_rawinput 0"},
      {"+m_rawinput 1 -w 1280", "-w 1280 -window -noborder +m_rawinput 0"},
      {"-novid +m_rawinput", "-novid -window -noborder +m_rawinput 0"},
      {"+m_rawinput -novid", "-novid -window -noborder +m_rawinput 0"},
      {"+m_rawinput +fps_max 0", "+fps_max 0 -window -noborder +m_rawinput 0"},
      {"-FULL -SW -Window -NOBORDER +Exec  autoexec.cfg", "+Exec autoexec.cfg -window -noborder +m_rawinput 0"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(mergeFlags(in), want) << in;
}

TEST(VdfQuote, RoundTripsQuotesAndBackslashesThroughTheLexer) {
  EXPECT_EQ(vdfQuote(R"(a"b\c)"), R"("a\"b\\c")");
  // The value \" is the hard one: escaping quotes first and backslashes afterwards would double
  // the backslash just added and end the string early. The empty value must still give one token,
  // not none.
  for (std::string v : {R"(+exec "my cfg")", R"(C:\x\\y)", R"(\")", ""}) {
    vdfToks t = vdfLex(vdfQuote(v));
    ASSERT_EQ(t.toks.size(), 1u) << v;
    EXPECT_EQ(t.toks[0].val(), v);
  }
}

// The three edits, byte for byte: every byte outside the edit stays as it was.
TEST(VdfApply, EditsByteForByte) {
  const std::string added = ">>>>>>\"LaunchOptions\">>\"-window -noborder +m_rawinput 0\"\n";
  struct Case {
    const char* name;
    std::string apps, want;  // the apps block contents before and after
  };
  // In the last case the file holds \t as two characters; the lexer reads a plain t, and that is
  // what gets written back. The key keeps its spelling, as only the value token is replaced.
  const Case cases[] = {
      {"value replaced", ">>>>>\"10\"\n>>>>>{\n>>>>>>\"launchoptions\">>\"-novid  -fullscreen\"\n>>>>>}\n",
       ">>>>>\"10\"\n>>>>>{\n>>>>>>\"launchoptions\">>\"-novid -window -noborder +m_rawinput 0\"\n>>>>>}\n"},
      {"options added to an app block without",
       ">>>>>\"10\"\n>>>>>{\n>>>>>>\"LastPlayed\">>\"1700000000\"\n>>>>>}\n",
       ">>>>>\"10\"\n>>>>>{\n>>>>>>\"LastPlayed\">>\"1700000000\"\n" + added + ">>>>>}\n"},
      {"app block added to apps without", ">>>>>\"730\"\n>>>>>{\n>>>>>}\n",
       ">>>>>\"730\"\n>>>>>{\n>>>>>}\n>>>>>\"10\"\n>>>>>{\n" + added + ">>>>>}\n"},
      {"app block added to empty apps", "", ">>>>>\"10\"\n>>>>>{\n" + added + ">>>>>}\n"},
      {"escapes survive, unknown escapes lose their backslash",
       ">>>>>\"10\"\n>>>>>{\n>>>>>>\"LaunchOptions\">>\"+exec \\\"a b\\\" C:\\\\x \\t\"\n>>>>>}\n",
       ">>>>>\"10\"\n>>>>>{\n>>>>>>\"LaunchOptions\">>\"+exec \\\"a b\\\" C:\\\\x t -window -noborder +m_rawinput 0\"\n>>>>>}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(vdfApply(config(c.apps)), config(c.want)) << c.name;
}

TEST(VdfApply, GivesEmptyTextWhenThereIsNoPlace) {
  // In the last case the open string runs on to the quote before 730, so its value takes in the
  // line feed and the closing brace of block 10.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"no apps block", T("\"UserLocalConfigStore\"\n{\n>\"Software\"\n>{\n>>\"Valve\"\n>>{\n>>>\"Steam\"\n>>>{\n>>>}\n>>}\n>}\n}\n")},
      {"steam too shallow", T("\"Software\"\n{\n>\"Steam\"\n>{\n>>\"apps\"\n>>{\n>>}\n>}\n}\n")},
      // A key left without a value right before the closing brace would swallow inserted text as
      // its value; such a file is left alone.
      {"dangling key in apps", config(">>>>>\"orphan\"\n")},
      {"dangling key in 10", config(">>>>>\"10\"\n>>>>>{\n>>>>>>\"orphan\"\n>>>>>}\n")},
      // Options cut off before their closing quote: replacing the token would take every brace
      // after it with it. Options over a line end are as suspect, even closed further on.
      {"options without a closing quote", T("\"a\"{\"b\"{\"Steam\"{\"apps\"{\"10\"{\"LaunchOptions\" \"-novid\n}\n}\n}\n}\n}\n")},
      {"options over a line end", config(">>>>>\"10\"\n>>>>>{\n>>>>>>\"LaunchOptions\">>\"-novid\n>>>>>}\n>>>>>\"730\"\n>>>>>{\n>>>>>}\n")},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(vdfApply(text), "") << name;
}

TEST(VdfApply, AppliedTwiceChangesNothingMore) {
  // One text for each kind of edit: a new app block, a new options line and a replaced value.
  const std::string cases[] = {
      config(""),
      config(">>>>>\"10\"\n>>>>>{\n>>>>>}\n"),
      config(">>>>>\"10\"\n>>>>>{\n>>>>>>\"LaunchOptions\">>\"+m_rawinput 1 -w 1280\"\n>>>>>}\n"),
  };
  for (const std::string& text : cases) {
    std::string once = vdfApply(text);
    // Needed for the last check to mean anything: empty text applied again also gives empty text,
    // so a failed first edit would pass as unchanged.
    ASSERT_NE(once, "") << text;
    vdfLoc loc = vdfLocate(once);
    ASSERT_TRUE(loc.opts) << once;
    EXPECT_TRUE(hasFlags(loc.opts->val)) << once;
    // With nothing left to change the full text comes back, not the empty one, so the two outcomes
    // can be told apart.
    EXPECT_EQ(vdfApply(once), once);
  }
}

}  // namespace
}  // namespace bh
