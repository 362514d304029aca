/*
 * Builds what an installation, a removal and a browser launch run, as argument lists, scripts and
 * registry values, without starting a process. installValues is the one table of registry values,
 * and installChildren turns it into reg.exe children placed around the shortcut script. Folder and
 * executable paths enter a script through psq, and powershellArgs then encodes the whole script.
 * putInPlace is the routine that acts, and it does so through the PlaceFs it is given. The child
 * limits are shared state: ChildLimitsScope swaps them and Child::limit reads them.
 */
#include "install/plan.h"
#include "install/plan_testing.h"

#include "base/base64.h"
#include "base/path.h"
#include "base/url.h"
#include "base/utf.h"
#include "base/version.h"

namespace bh {

namespace {

constexpr std::string_view kShortcut = kShortcutName;
constexpr std::string_view kOldShortcut = "Kelderwyn Voice.lnk";
constexpr std::string_view kOldFolder = "Kelderwyn Voice";

// Deletes a file from the desktop and the programs folder, silently when it is absent.
std::string removeShortcutsScript(std::string_view name) {
  // GetFolderPath gives an empty string for a folder that does not exist, and Join-Path rejects an
  // empty path, hence the if($d).
  return "foreach($d in @([Environment]::GetFolderPath('Desktop'),[Environment]::GetFolderPath('Programs'))){ if($d){ "
         "Remove-Item -LiteralPath (Join-Path $d " +
         psq(name) + ") -Force -ErrorAction SilentlyContinue } }";
}

// A text that -like compares literally: its wildcard characters escaped with a backtick. Folder
// names may hold "[" and "]", which -like would otherwise read as a character set.
std::string likeLiteral(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The backtick is escaped too, or one in a folder name would escape the character after it.
    // "C:\a[1]" becomes "C:\a`[1`]".
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '`') out += '`';
    out += c;
  }
  return out;
}

// The path in double quotes, as the registry's commands and icons carry it.
std::string quoted(std::string_view path) { return std::string(1, '"').append(path).append(1, '"'); }

}  // namespace

namespace {

// Built on first use, so it is ready however early a caller asks. Access is not synchronised:
// change the limits only while no other thread reads them.
ChildLimits& limitsInForce() {
  static ChildLimits limits;
  return limits;
}

}  // namespace

const ChildLimits& childLimits() { return limitsInForce(); }

// saved_ is filled before the body overwrites the limits. Nested scopes must end in reverse order,
// as locals do, for the outermost values to return.
ChildLimitsScope::ChildLimitsScope(ChildLimits limits) : saved_(limitsInForce()) { limitsInForce() = limits; }

ChildLimitsScope::~ChildLimitsScope() { limitsInForce() = saved_; }

std::string psq(std::string_view text) {
  static constexpr std::string_view kTypographic[] = {"\u2018", "\u2019", "\u201A", "\u201B"};
  std::string out = "'";
  // The loop has no step of its own: a pass advances by one byte, or by the whole length of a
  // typographic quote, which takes several bytes.
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      out += "''";
      ++i;
      continue;
    }
    bool doubled = false;
    for (std::string_view q : kTypographic) {
      if (text.substr(i).starts_with(q)) {
        out.append(q).append(q);
        i += q.size();
        doubled = true;
        break;
      }
    }
    // Other bytes are copied singly, so other multi-byte characters pass through unchanged. "it's"
    // gives 'it''s', and an empty text gives ''.
    if (!doubled) out += text[i++];
  }
  return out + "'";
}

std::string encodedCommand(std::string_view script) {
  std::u16string units = toUtf16(script);
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    // Low byte first: "A" is the unit 0x0041, stored as 41 00, and encodes to "QQA=". Characters
    // beyond U+FFFF already arrive as two units.
    bytes += char(u & 0xFF);
    bytes += char(u >> 8);
  }
  return base64Encode(bytes);
}

Args powershellArgs(std::string_view script) {
  // Base64 holds no spaces or quotes, so the script survives the command line whatever it
  // contains. -NonInteractive makes a prompt fail instead of waiting for an answer in a hidden
  // window.
  return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand", encodedCommand(script)};
}

Child regChild(Args args) { return {"reg.exe", std::move(args)}; }

// Child::limit compares the program with exactly this spelling; another one would get the shorter
// registry limit.
Child powershellChild(std::string_view script) { return {"powershell.exe", powershellArgs(script)}; }

std::string shortcutScript(std::string_view exe, std::string_view folder, bool desktop) {
  std::string s = "$w=New-Object -ComObject WScript.Shell; foreach($d in @(";
  s += desktop ? "[Environment]::GetFolderPath('Desktop'),[Environment]::GetFolderPath('Programs')"
               : "[Environment]::GetFolderPath('Programs')";
  s += ")){ if(-not $d){continue}; $s=$w.CreateShortcut((Join-Path $d ";
  s += psq(kShortcut);
  s += ")); $s.TargetPath=";
  s += psq(exe);
  s += "; $s.WorkingDirectory=";
  s += psq(folder);
  s += "; $s.IconLocation=";
  // The icon index belongs inside the literal, because IconLocation is one string: path, comma,
  // index.
  s += psq(std::string(exe) + ",0");
  s += "; $s.Description=";
  s += psq(kProduct);
  s += "; $s.Save() }; ";
  // The old shortcut is removed from both folders even when desktop is false.
  s += removeShortcutsScript(kOldShortcut);
  return s;
}

std::vector<RegItem> installValues(std::string_view exe, std::string_view folder, bool autostart,
                                   std::string_view makerURL) {
  // The quotes keep a path with spaces together as one argument in the commands stored below.
  const std::string q = quoted(exe);
  const std::string scheme(kSchemeKey), entry(kUninstallKey);
  const std::string link(kLinkHandlerPart), apps(kAppsEntryPart);
  // The order matters to installChildren, which keeps it. An empty name stands for the key's
  // default value. "URL Protocol" has no data because its presence alone marks the key as a link
  // scheme, and EstimatedSize counts kilobytes, so 9000 shows as roughly 9 MB.
  std::vector<RegItem> v = {
      {scheme, "", "URL:Brenthollow", false, link},
      {scheme, "URL Protocol", "", false, link},
      {scheme + "\\DefaultIcon", "", q + ",0", false, link},
      {scheme + "\\shell\\open\\command", "", q + " \"%1\"", false, link},
      {entry, "DisplayName", "Brenthollow", false, apps},
      {entry, "DisplayVersion", std::string(kDisplayVersion), false, apps},
      {entry, "Publisher", "KELDERWYN LTD", false, apps},
      {entry, "DisplayIcon", q + ",0", false, apps},
      {entry, "InstallLocation", std::string(folder), false, apps},
      {entry, "UninstallString", q + " --uninstall", false, apps},
      {entry, "URLInfoAbout", std::string(makerURL), false, apps},
      {entry, "NoModify", "1", true, apps},
      {entry, "NoRepair", "1", true, apps},
      {entry, "EstimatedSize", "9000", true, apps},
  };
  if (autostart) v.push_back({std::string(kRunKey), "Brenthollow", q + " --min", false, std::string(kAutostartPart)});
  return v;
}

Args regAddArgs(const RegItem& item) {
  Args a = {"add", item.key};
  if (item.name.empty()) a.push_back("/ve");
  else a.insert(a.end(), {"/v", item.name});
  if (item.dword) a.insert(a.end(), {"/t", "REG_DWORD"});
  // /f overwrites an existing value without asking. Without /t, reg.exe writes a plain string.
  // NoModify thus becomes: add, key, /v, NoModify, /t, REG_DWORD, /d, 1, /f.
  a.insert(a.end(), {"/d", item.data, "/f"});
  return a;
}

std::string belowCurrentUser(std::string_view key) {
  constexpr std::string_view root = "HKCU\\";
  // The comparison is case-sensitive, and the root alone also gives an empty result.
  return key.starts_with(root) ? std::string(key.substr(root.size())) : std::string();
}

Error missingError(std::string_view op, const std::vector<Error>& missing) {
  std::string reason;
  for (const Error& e : missing) reason += (reason.empty() ? "" : "; ") + e.text();
  return Error{std::string(op), "", reason};
}

std::vector<Child> installChildren(std::string_view exe, std::string_view folder, bool desktop, bool autostart,
                                   std::string_view makerURL) {
  std::vector<Child> c;
  const std::string autostartPart(kAutostartPart);
  // The table is walked twice, split by part, so that the shortcut script lands between the main
  // values and the autostart. With autostart on, that makes 14 values, the script, the Run value
  // and the deletion: 17 children.
  for (const RegItem& item : installValues(exe, folder, autostart, makerURL))
    if (item.part != autostartPart) c.push_back(regChild(regAddArgs(item)));
  c.push_back(powershellChild(shortcutScript(exe, folder, desktop)));
  for (const RegItem& item : installValues(exe, folder, autostart, makerURL))
    if (item.part == autostartPart) c.push_back(regChild(regAddArgs(item)));
  // reg.exe ends with an error when the key is absent, which is normal where the old product was
  // never installed.
  c.push_back(regChild({"delete", std::string(kOldUninstallKey), "/f"}));
  return c;
}

std::expected<void, Error> putInPlace(PlaceFs& fs, const std::string& dest) {
  const std::string fresh = dest + ".new", old = dest + ".old";
  auto placed = fs.move(fresh, dest, true);
  if (placed) return {};
  // Keeps the reason the replacement failed, which is reported even if the move aside fails for
  // another one.
  const Error replaceError{"replace", dest, placed.error().reason};
  bool movedAside = false;
  if (fs.exists(dest)) {
    // A running executable cannot be replaced, but it can be moved aside. One that cannot even
    // be moved stays held for as long as it runs: no retry would help.
    fs.remove(old);
    // Without replace, an ".old" file that could not be removed makes this move fail as well.
    if (!fs.move(dest, old, false)) {
      fs.remove(fresh);
      return std::unexpected(replaceError);
    }
    movedAside = true;
  }
  for (int i = 0; i < kPlaceTries; ++i) {
    // No pause comes before the first try, so 25 tries wait 24 times: 4.8 s.
    if (i) fs.pause(kPlaceRetry);
    placed = fs.move(fresh, dest, true);
    // After a move aside, the ".old" file stays behind; a later call that moves dest aside removes
    // it first.
    if (placed) return {};
  }
  // The shortcuts, the link handler and the autostart point at dest: the previous executable goes
  // back there rather than leaving them pointing at nothing.
  if (movedAside) (void)fs.move(old, dest, false);
  fs.remove(fresh);
  return std::unexpected(Error{"rename", fresh, placed.error().reason});
}

std::string oldProductFolder(std::string_view folder) {
  return joinPath(std::string(parentOf(folder)), kOldFolder);
}

// rmdirCommand and delayedRemoveCommand do not check their folder, so call this first: a quote in
// it would end the quoted argument early.
bool cmdSafeFolder(std::string_view folder) { return isFullPath(folder) && folder.find('"') == std::string_view::npos; }

std::string rmdirCommand(std::string_view folder) { return "rmdir /s /q \"" + std::string(folder) + "\""; }

std::string stopScript(std::string_view folder, unsigned long pid) {
  std::string s =
      "Get-CimInstance Win32_Process -Filter \"Name='msedge.exe' OR Name='chrome.exe' OR Name='msedgewebview2.exe' OR "
      "Name='Brenthollow.exe'\" | Where-Object { $_.ProcessId -ne $PID -and ($_.CommandLine -like ";
  // The order counts: escape for -like, add the outer stars as real wildcards, then quote for
  // PowerShell. "C:\a[1]" ends up as '*C:\a`[1`]*'.
  s += psq(std::string(1, '*').append(likeLiteral(folder)).append(1, '*'));
  s += " -or $_.Name -eq '";
  s += kExeName;
  // PowerShell gives -and and -or equal precedence, so the parentheses around the two matches are
  // what make the pid exclusion cover both.
  s += "') -and $_.ProcessId -ne ";
  s += std::to_string(pid);
  s += " } | ForEach-Object { Stop-Process -Id $_.ProcessId -Force -ErrorAction SilentlyContinue }; ";
  s += removeShortcutsScript(kShortcut);
  return s;
}

// The Run key is shared with other programs, so only its one value is deleted, while the other two
// keys go whole.
std::vector<Child> uninstallChildren(std::string_view folder, unsigned long pid) {
  return {
      powershellChild(stopScript(folder, pid)),
      regChild({"delete", std::string(kSchemeKey), "/f"}),
      regChild({"delete", std::string(kUninstallKey), "/f"}),
      regChild({"delete", std::string(kRunKey), "/v", "Brenthollow", "/f"}),
  };
}

// A running executable cannot be deleted, so the wait gives the caller time to exit. A single &
// runs rmdir even if ping fails.
std::string delayedRemoveCommand(std::string_view folder) { return "ping -n 3 127.0.0.1 >nul & " + rmdirCommand(folder); }

std::vector<std::string> browserCandidates(std::string_view programFilesX86, std::string_view programFiles,
                                           std::string_view localAppData) {
  std::vector<std::string> out;
  // The browser is the outer loop, so Edge under any root comes before Chrome. Whether a file
  // exists is left to the caller.
  for (std::string_view rel : {"Microsoft\\Edge\\Application\\msedge.exe", "Google\\Chrome\\Application\\chrome.exe"})
    for (std::string_view root : {programFilesX86, programFiles, localAppData})
      if (!root.empty()) out.push_back(joinPath(std::string(root), rel));
  return out;
}

std::string launchURL(std::string_view folder, std::string_view target, bool welcome) {
  std::string url = fileURLOfPath(joinPath(joinPath(std::string(folder), "app"), "index.html"));
  std::vector<std::string> parts;
  if (!target.empty()) parts.push_back("open=" + formEncode(target));
  if (welcome) parts.push_back("welcome=1");
  // The first part follows "#", later ones "&": target "x" with welcome gives "#open=x&welcome=1",
  // welcome alone "#welcome=1".
  for (std::size_t i = 0; i < parts.size(); ++i) url += (i ? "&" : "#") + parts[i];
  return url;
}

// The profile argument also puts the folder on the browser's command line, which is what
// stopScript matches to find it.
Args browserArgs(std::string_view pageURL, std::string_view folder) {
  return {"--app=" + std::string(pageURL),
          "--user-data-dir=" + joinPath(std::string(folder), "profile"),
          "--no-first-run",
          "--no-default-browser-check",
          "--hide-crash-restore-bubble",
          "--window-size=1280,820",
          "--autoplay-policy=no-user-gesture-required",
          "--disable-features=Translate,msUndersideButton,msEdgeSidebarV2"};
}

Args openInDefaultBrowserArgs(std::string_view address) { return {"url.dll,FileProtocolHandler", std::string(address)}; }

}  // namespace bh
