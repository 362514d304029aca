// The texts an installation, a removal and the browser fallback hand to other programs, against
// the exact texts they must be.
#include "install/plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/base64.h"

namespace bh {
namespace {

const std::string kFolder = R"(C:\Users\Ann\AppData\Local\Brenthollow)";
const std::string kExe = R"(C:\Users\Ann\AppData\Local\Brenthollow\Brenthollow.exe)";
const std::string kEntry = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenthollow)";

// Gives a braced list the type Args before it goes into a nested Child initialiser, so the inner
// braces have one fixed meaning.
Args reg(Args a) { return a; }

TEST(Psq, DoublesEverySingleQuoteKind) {
  EXPECT_EQ(psq(""), "''");
  EXPECT_EQ(psq("plain"), "'plain'");
  EXPECT_EQ(psq(R"(C:\Users\O'Brien)"), R"('C:\Users\O''Brien')");
  // Two quotes become four, and the enclosing pair makes six.
  EXPECT_EQ(psq("''"), "''''''");
  // PowerShell also closes a literal at ‘ ’ ‚ ‛; doubled, each stands for itself.
  EXPECT_EQ(psq("D\u2019Angelo"), "'D\u2019\u2019Angelo'");
  // Each kind is doubled with itself, not with the ASCII quote, so the text reads back unchanged.
  EXPECT_EQ(psq("\u2018\u201A\u201B"), "'\u2018\u2018\u201A\u201A\u201B\u201B'");
  // PowerShell expands nothing inside single quotes, so the dollar sign, double quotes and
  // backtick pass through as they are.
  EXPECT_EQ(psq("$(calc) \"x\" `n"), "'$(calc) \"x\" `n'");
}

TEST(PowerShell, EncodedCommandIsBase64OfUtf16LittleEndian) {
  // The bytes are 61 00 62 00 63 00. Six bytes fill two base64 groups exactly, so there is no
  // padding.
  EXPECT_EQ(encodedCommand("abc"), "YQBiAGMA");
  EXPECT_EQ(encodedCommand(""), "");
  EXPECT_EQ(encodedCommand("é"), "6QA=");            // U+00E9
  // The pair D83D DE00 is written low byte first as 3D D8 00 DE, four bytes, hence the two padding
  // signs.
  EXPECT_EQ(encodedCommand("\xF0\x9F\x98\x80"), "PdgA3g==");  // U+1F600 as a surrogate pair
  EXPECT_EQ(encodedCommand("a\xFF"), "YQD9/w==");      // invalid UTF-8 becomes U+FFFD
  // The script travels as base64 only, so its own quotes and blanks need no escaping on the
  // command line.
  EXPECT_EQ(powershellArgs("abc"),
            (Args{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand", "YQBiAGMA"}));
}

TEST(Install, ShortcutScriptPieceByPiece) {
  // The script is compared whole as head, folder list and tail. The desktop flag changes only the
  // folder list between the two.
  const std::string head = "$w=New-Object -ComObject WScript.Shell; foreach($d in @(";
  // The loop skips a folder that Windows reports as empty, since Join-Path cannot work on it. The
  // closing loop removes the 'Kelderwyn Voice.lnk' shortcut from both folders whatever the desktop
  // flag says.
  const std::string tail =
      ")){ if(-not $d){continue}; $s=$w.CreateShortcut((Join-Path $d 'Brenthollow.lnk')); "
      "$s.TargetPath='C:\\Users\\Ann\\AppData\\Local\\Brenthollow\\Brenthollow.exe'; "
      "$s.WorkingDirectory='C:\\Users\\Ann\\AppData\\Local\\Brenthollow'; "
      "$s.IconLocation='C:\\Users\\Ann\\AppData\\Local\\Brenthollow\\Brenthollow.exe,0'; "
      "$s.Description='Brenthollow'; $s.Save() }; "
      "foreach($d in @([Environment]::GetFolderPath('Desktop'),[Environment]::GetFolderPath('Programs'))){ if($d){ "
      "Remove-Item -LiteralPath (Join-Path $d 'Kelderwyn Voice.lnk') -Force -ErrorAction SilentlyContinue } }";
  EXPECT_EQ(shortcutScript(kExe, kFolder, false), head + "[Environment]::GetFolderPath('Programs')" + tail);
  EXPECT_EQ(shortcutScript(kExe, kFolder, true),
            head + "[Environment]::GetFolderPath('Desktop'),[Environment]::GetFolderPath('Programs')" + tail);
}

TEST(Install, ShortcutScriptDoublesApostrophesOfThePaths) {
  std::string s = shortcutScript(R"(C:\Users\O'Brien\B\Brenthollow.exe)", R"(C:\Users\O'Brien\B)", false);
  EXPECT_NE(s.find(R"($s.TargetPath='C:\Users\O''Brien\B\Brenthollow.exe';)"), std::string::npos);
  EXPECT_NE(s.find(R"($s.WorkingDirectory='C:\Users\O''Brien\B';)"), std::string::npos);
  EXPECT_NE(s.find(R"($s.IconLocation='C:\Users\O''Brien\B\Brenthollow.exe,0';)"), std::string::npos);
  // A doubled apostrophe reads O''B, which does not contain O'B, so this search finds any place in
  // the script where a path went in without doubling.
  EXPECT_EQ(s.find("O'B"), std::string::npos);
}

TEST(Install, ChildrenInOrder) {
  // The registry texts carry their own quotes around the path, so a folder name with a blank stays
  // one word when Windows runs the command. Suffixes such as \",0\" and the arguments come after
  // the closing quote.
  const std::string q = "\"" + kExe + "\"";
  // These writes come before the shortcut script in every combination of options. The empty data
  // of \"URL Protocol\" must survive as an argument of its own, because the value's presence is
  // what marks the key as a link handler. \"%1\" is quoted too, so the address arrives as one
  // argument.
  const std::vector<Args> regBefore = {
      {"add", R"(HKCU\Software\Classes\zindrel)", "/ve", "/d", "URL:Brenthollow", "/f"},
      {"add", R"(HKCU\Software\Classes\zindrel)", "/v", "URL Protocol", "/d", "", "/f"},
      {"add", R"(HKCU\Software\Classes\zindrel\DefaultIcon)", "/ve", "/d", q + ",0", "/f"},
      {"add", R"(HKCU\Software\Classes\zindrel\shell\open\command)", "/ve", "/d", q + " \"%1\"", "/f"},
      {"add", kEntry, "/v", "DisplayName", "/d", "Brenthollow", "/f"},
      {"add", kEntry, "/v", "DisplayVersion", "/d", "2.1.5", "/f"},
      {"add", kEntry, "/v", "Publisher", "/d", "KELDERWYN LTD", "/f"},
      {"add", kEntry, "/v", "DisplayIcon", "/d", q + ",0", "/f"},
      {"add", kEntry, "/v", "InstallLocation", "/d", kFolder, "/f"},
      {"add", kEntry, "/v", "UninstallString", "/d", q + " --uninstall", "/f"},
      {"add", kEntry, "/v", "URLInfoAbout", "/d", "https://maker.example", "/f"},
      {"add", kEntry, "/v", "NoModify", "/t", "REG_DWORD", "/d", "1", "/f"},
      {"add", kEntry, "/v", "NoRepair", "/t", "REG_DWORD", "/d", "1", "/f"},
      {"add", kEntry, "/v", "EstimatedSize", "/t", "REG_DWORD", "/d", "9000", "/f"},
  };
  const Args run = {"add", R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)", "/v", "Brenthollow", "/d",
                    q + " --min", "/f"};
  const Args old = {"delete", R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KelderwynVoice)", "/f"};

  // All four combinations are built. The desktop option alters only the PowerShell text, autostart
  // adds one child after it, and the deletion of the KelderwynVoice entry is last each time.
  for (bool desktop : {false, true}) {
    for (bool autostart : {false, true}) {
      std::vector<Child> want;
      for (const Args& a : regBefore) want.push_back({"reg.exe", a});
      want.push_back({"powershell.exe", powershellArgs(shortcutScript(kExe, kFolder, desktop))});
      if (autostart) want.push_back({"reg.exe", run});
      want.push_back({"reg.exe", old});
      EXPECT_EQ(installChildren(kExe, kFolder, desktop, autostart, "https://maker.example"), want)
          << desktop << autostart;
    }
  }
}

// What is read back after the tools ran is exactly what reg.exe was asked to write, each value
// with the part of the installation the user loses without it.
TEST(Install, ValuesReadBackAreTheOnesWritten) {
  for (bool autostart : {false, true}) {
    std::vector<RegItem> values = installValues(kExe, kFolder, autostart, "https://maker.example");
    std::vector<Child> children = installChildren(kExe, kFolder, false, autostart, "https://maker.example");
    std::vector<Args> written;
    // Only the additions matter here. The deletion also runs reg.exe but writes nothing that could
    // be read back.
    for (const Child& c : children)
      if (c.program == "reg.exe" && c.args[0] == "add") written.push_back(c.args);
    // The sizes must match before the loop below, which uses one index for both lists. ASSERT
    // leaves the test here if they differ.
    ASSERT_EQ(values.size(), written.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(regAddArgs(values[i]), written[i]) << i;
    std::map<std::string, int> parts;
    for (const RegItem& v : values) {
      // Counting by part shows that each value carries the right label: 4 for the link handler and
      // 10 for the Apps entry make the 14 fixed writes, and autostart adds a fifteenth.
      ++parts[v.part];
      // belowCurrentUser answers an empty text for a key outside HKCU, as for the HKLM key below,
      // so each installed key must lie under the current user.
      EXPECT_FALSE(belowCurrentUser(v.key).empty()) << v.key;
    }
    std::map<std::string, int> want = {{"the zindrel: link handler", 4}, {"the Apps entry", 10}};
    if (autostart) want["the start with Windows"] = 1;
    EXPECT_EQ(parts, want);
  }
  EXPECT_EQ(belowCurrentUser(R"(HKCU\Software\Classes\zindrel)"), R"(Software\Classes\zindrel)");
  EXPECT_EQ(belowCurrentUser(R"(HKLM\Software\Classes\zindrel)"), "");
  // The item with a key shows it after the part's name. The one with an empty key goes straight to
  // the colon, without a stray blank.
  EXPECT_EQ(missingError("finish", {{"the Apps entry", "K", "denied"}, {"the desktop shortcut", "", "no folder"}}).text(),
            "finish: the Apps entry K: denied; the desktop shortcut: no folder");
}

TEST(Install, OldProductFolderSitsBesideTheInstallation) {
  // Only the last folder of the path is exchanged, which also works directly below a drive.
  EXPECT_EQ(oldProductFolder(kFolder), R"(C:\Users\Ann\AppData\Local\Kelderwyn Voice)");
  EXPECT_EQ(oldProductFolder(R"(C:\Brenthollow)"), R"(C:\Kelderwyn Voice)");
  EXPECT_EQ(rmdirCommand(R"(C:\A\Kelderwyn Voice)"), R"(rmdir /s /q "C:\A\Kelderwyn Voice")");
  EXPECT_TRUE(cmdSafeFolder(kFolder));
  // An ampersand or apostrophe is harmless to cmd inside the double quotes rmdirCommand puts round
  // the path, so this network folder is accepted.
  EXPECT_TRUE(cmdSafeFolder(R"(\\srv\home\O'Brien & Co\Brenthollow)"));
  // A relative folder is refused because it would depend on the current directory of the cmd that
  // runs the command.
  EXPECT_FALSE(cmdSafeFolder(R"(AppData\Local\Brenthollow)"));
  // A double quote would end the quoted path, and cmd would read what follows as further commands.
  EXPECT_FALSE(cmdSafeFolder(R"(C:\x" & del /q C:\y & ")"));
}

TEST(Uninstall, StopScriptPieceByPiece) {
  // A process is picked by name first, then by the installation folder in its command line or by
  // being Brenthollow.exe itself. The brackets round that choice make both exclusions, the
  // script's own process and the id passed in, apply to either branch. The shortcuts are removed
  // after the processes are stopped.
  EXPECT_EQ(stopScript(kFolder, 4242),
            "Get-CimInstance Win32_Process -Filter \"Name='msedge.exe' OR Name='chrome.exe' OR "
            "Name='msedgewebview2.exe' OR Name='Brenthollow.exe'\" | Where-Object { $_.ProcessId -ne $PID -and "
            "($_.CommandLine -like '*C:\\Users\\Ann\\AppData\\Local\\Brenthollow*' -or $_.Name -eq 'Brenthollow.exe') "
            "-and $_.ProcessId -ne 4242 } | ForEach-Object { Stop-Process -Id $_.ProcessId -Force -ErrorAction "
            "SilentlyContinue }; foreach($d in @([Environment]::GetFolderPath('Desktop'),"
            "[Environment]::GetFolderPath('Programs'))){ if($d){ Remove-Item -LiteralPath (Join-Path $d "
            "'Brenthollow.lnk') -Force -ErrorAction SilentlyContinue } }");
  // An id of 0 is written like any other number, so the clause keeps its form.
  EXPECT_NE(stopScript(kFolder, 0).find("-ne 0 }"), std::string::npos);
}

TEST(Uninstall, StopScriptMatchesOddFoldersLiterally) {
  // Apostrophes doubled for the literal; -like wildcards escaped so "[clan]" is not a character set.
  auto pattern = [](const std::string& folder) {
    // Cuts out the text between \"-like \", six characters long, and the lower-case \" -or \". The
    // upper-case OR of the filter earlier in the script does not match, because find is
    // case-sensitive.
    std::string s = stopScript(folder, 1);
    std::size_t a = s.find("-like ") + 6, b = s.find(" -or ");
    return s.substr(a, b - a);
  };
  EXPECT_EQ(pattern(R"(C:\Users\O'Brien\L\Brenthollow)"), R"('*C:\Users\O''Brien\L\Brenthollow*')");
  // The backtick is the escape sign of -like, so one that belongs to the folder name is doubled,
  // while each square bracket gets one in front.
  EXPECT_EQ(pattern(R"(C:\Users\[clan] Bo`b\Brenthollow)"), R"('*C:\Users\`[clan`] Bo``b\Brenthollow*')");
}

TEST(Uninstall, ChildrenInOrder) {
  // Running copies are stopped before the registry is touched. The first two deletions take whole
  // keys. The last names one value with /v, because the Run key is shared with other programs and
  // must stay.
  EXPECT_EQ(uninstallChildren(kFolder, 7),
            (std::vector<Child>{
                {"powershell.exe", powershellArgs(stopScript(kFolder, 7))},
                {"reg.exe", reg({"delete", R"(HKCU\Software\Classes\zindrel)", "/f"})},
                {"reg.exe", reg({"delete", kEntry, "/f"})},
                {"reg.exe", reg({"delete", R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)", "/v", "Brenthollow", "/f"})},
            }));
  // Three pings go out about a second apart, which delays rmdir by some two seconds and gives the
  // calling process time to end and release the folder. The single & runs rmdir whatever ping
  // returns.
  EXPECT_EQ(delayedRemoveCommand(R"(C:\Users\O'Brien\L\Brenthollow)"),
            R"(ping -n 3 127.0.0.1 >nul & rmdir /s /q "C:\Users\O'Brien\L\Brenthollow")");
}

TEST(Browser, CandidatesEdgeFirstAndUnsetRootsSkipped) {
  // The browser decides the order before the root does: Edge is looked for under all three roots
  // before Chrome under the first. The trailing backslash of the last root is not doubled.
  EXPECT_EQ(browserCandidates(R"(C:\PF86)", R"(C:\PF)", R"(C:\L\)"),
            (std::vector<std::string>{
                R"(C:\PF86\Microsoft\Edge\Application\msedge.exe)", R"(C:\PF\Microsoft\Edge\Application\msedge.exe)",
                R"(C:\L\Microsoft\Edge\Application\msedge.exe)", R"(C:\PF86\Google\Chrome\Application\chrome.exe)",
                R"(C:\PF\Google\Chrome\Application\chrome.exe)", R"(C:\L\Google\Chrome\Application\chrome.exe)"}));
  // An empty root adds no candidate. Joined anyway, it would give a path starting at the root of
  // the current drive.
  EXPECT_EQ(browserCandidates("", R"(C:\PF)", ""),
            (std::vector<std::string>{R"(C:\PF\Microsoft\Edge\Application\msedge.exe)",
                                      R"(C:\PF\Google\Chrome\Application\chrome.exe)"}));
  EXPECT_TRUE(browserCandidates("", "", "").empty());
}

TEST(Browser, PageAddressAndFragment) {
  const std::string page = "file:///C:/Users/Ann/AppData/Local/Brenthollow/app/index.html";
  const std::string target = "https://a.b/g/3/voice?k=x y&z=1";
  // Form encoding turns the blank into + and the target's own & into %26, so the only plain & in
  // the fragment is the one that separates open from welcome.
  const std::string encoded = "https%3A%2F%2Fa.b%2Fg%2F3%2Fvoice%3Fk%3Dx+y%26z%3D1";
  EXPECT_EQ(launchURL(kFolder, "", false), page);
  EXPECT_EQ(launchURL(kFolder, "", true), page + "#welcome=1");
  EXPECT_EQ(launchURL(kFolder, target, false), page + "#open=" + encoded);
  EXPECT_EQ(launchURL(kFolder, target, true), page + "#open=" + encoded + "&welcome=1");
  // The path part follows other rules than the fragment: a blank becomes %20, not +, the
  // apostrophe %27, and ë its two UTF-8 bytes C3 AB.
  EXPECT_EQ(launchURL(R"(C:\Users\Zoë O'B\L\Brenthollow)", "", false),
            "file:///C:/Users/Zo%C3%AB%20O%27B/L/Brenthollow/app/index.html");
}

TEST(Browser, Arguments) {
  // The profile lies inside the installation folder, so that folder appears in the browser's
  // command line. This is the text stopScript searches for when it picks the browser processes to
  // stop.
  EXPECT_EQ(browserArgs("file:///C:/x/app/index.html#welcome=1", kFolder),
            (Args{"--app=file:///C:/x/app/index.html#welcome=1",
                  "--user-data-dir=C:\\Users\\Ann\\AppData\\Local\\Brenthollow\\profile", "--no-first-run",
                  "--no-default-browser-check", "--hide-crash-restore-bubble", "--window-size=1280,820",
                  "--autoplay-policy=no-user-gesture-required",
                  "--disable-features=Translate,msUndersideButton,msEdgeSidebarV2"}));
  EXPECT_EQ(openInDefaultBrowserArgs("https://x.example/dl"), (Args{"url.dll,FileProtocolHandler", "https://x.example/dl"}));
}

// Files as MoveFileEx treats them: a rename onto an existing name fails without the replace flag;
// a running executable cannot be replaced (or deleted) but can be renamed, unless it is held
// without delete sharing; a file that someone holds (a scanner) cannot be renamed while held.
class FakePlaceFs : public PlaceFs {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> running, unmovable;
  std::map<std::string, int> heldFor;  // path: how many more renames of it fail
  int pauses = 0;

  bool exists(const std::string& p) override { return files.contains(p); }
  std::expected<void, Error> move(const std::string& from, const std::string& to, bool replace) override {
    if (!files.contains(from)) return fail("not found");
    if (unmovable.contains(from)) return fail("in use");
    // Each refused rename uses up one count, so a value of 3 fails three times and then lets go.
    // Looking up a path that is not held adds it with 0, which changes nothing.
    if (heldFor[from] > 0) {
      --heldFor[from];
      return fail("in use");
    }
    // The source is checked before the target. With the replace flag only a running target
    // refuses; without it any existing target does.
    if (files.contains(to) && (!replace || running.contains(to))) return fail(replace ? "access denied" : "exists");
    files[to] = files[from];
    files.erase(from);
    // The running mark follows the file to its new name. After the move the old path is free for
    // the new file, while the copy moved aside still cannot be removed or replaced.
    if (running.erase(from)) running.insert(to);
    return {};
  }
  void remove(const std::string& p) override {
    // Removing a running file is silently skipped, so the caller learns of it only by looking at
    // the files.
    if (!running.contains(p)) files.erase(p);
  }
  // Only counts, so the cases with many retries take no real time.
  void pause(std::chrono::milliseconds) override { ++pauses; }

 private:
  static std::expected<void, Error> fail(std::string why) { return std::unexpected(Error{"rename", "", why}); }
};

TEST(PutInPlace, ReplacesRetriesAndNeverLeavesTheExecutableMissing) {
  // putInPlace is given the destination alone and works with the .new and .old names beside it.
  const std::string dest = kExe, fresh = kExe + ".new", old = kExe + ".old";
  struct Case {
    const char* name;
    bool destThere, destRunning, destUnmovable;
    int newHeld;  // renames of ".new" that fail first
    bool ok;
    const char* destAfter;  // content at dest afterwards ("" for none)
    const char* oldAfter;   // content at ".old" afterwards ("" for none)
    const char* errOp;
  };
  // The content at .old shows which path was taken. It stays \"older\" when nothing had to move
  // aside, is \"prev\" after a running copy was moved, and is gone after a rollback, because that
  // copy went back to the destination. In the last row the leftover is gone although the move
  // failed, so it is cleared before the attempt. That row's error carries the operation
  // \"replace\", not the fake's \"rename\".
  const Case cases[] = {
      {"plain replace", true, false, false, 0, true, "new", "older", ""},
      {"first installation", false, false, false, 0, true, "new", "older", ""},
      {"running copy moved aside", true, true, false, 0, true, "new", "prev", ""},
      {"scanner lets go in time", true, true, false, 10, true, "new", "prev", ""},
      {"scanner on a first installation", false, false, false, 3, true, "new", "older", ""},
      {"scanner never lets go: rolled back", true, true, false, 1000, false, "prev", "", "rename"},
      {"never lets go, nothing to roll back", false, false, false, 1000, false, "", "older", "rename"},
      {"running copy that cannot be moved", true, true, true, 0, false, "prev", "", "replace"},
  };
  for (const Case& c : cases) {
    FakePlaceFs fs;
    fs.files[fresh] = "new";
    fs.files[old] = "older";  // a leftover of an earlier update
    if (c.destThere) fs.files[dest] = "prev";
    if (c.destRunning) fs.running.insert(dest);
    if (c.destUnmovable) fs.unmovable.insert(dest);
    // Only renames of the new file are held up, so the running copy can still move aside at the
    // first try.
    fs.heldFor[fresh] = c.newHeld;
    auto r = putInPlace(fs, dest);
    EXPECT_EQ(bool(r), c.ok) << c.name;
    // error() may be read only when the result holds no value.
    if (!r) {
      EXPECT_EQ(r.error().op, c.errOp) << c.name;
    }
    EXPECT_EQ(fs.files.contains(dest) ? fs.files[dest] : "", c.destAfter) << c.name;
    EXPECT_EQ(fs.files.contains(old) ? fs.files[old] : "", c.oldAfter) << c.name;
    // The new file must be gone after a failure as well, not just after it was moved into place.
    EXPECT_FALSE(fs.files.contains(fresh)) << c.name << ": the new file was left behind";
    // There are fewer pauses than tries, since waiting after the last one would gain nothing.
    EXPECT_LT(fs.pauses, kPlaceTries) << c.name;
    if (c.destUnmovable) EXPECT_EQ(fs.pauses, 0) << c.name << ": nothing to wait for";
  }
}

}  // namespace
}  // namespace bh
