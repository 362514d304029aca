#pragma once
// Shared set-up of the installer's tests under Wine: a private user folder, program folders and
// recording stand-ins (powershell.exe and rundll32.exe first on PATH, fake browsers where the
// program looks for them), and the registry read back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "../support.h"
#include "base/webfiles.h"
#include "install/install.h"
#include "install/plan.h"
#include "install/verify_win.h"

namespace bh::test {

inline const std::string kSchemeKey = R"(HKCU\Software\Classes\zindrel)";
inline const std::string kEntryKey = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenthollow)";
inline const std::string kRunKey = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)";
inline const std::string kOldEntryKey = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KelderwynVoice)";

struct RegValue {
  std::string type, data;
  bool operator==(const RegValue&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const RegValue& v) { return o << v.type << " [" << v.data << "]"; }

// "HKCU\Software\..." as the part below HKEY_CURRENT_USER.
inline std::wstring underCurrentUser(const std::string& key) {
  EXPECT_TRUE(key.starts_with("HKCU\\")) << key;
  return wide(key.substr(5));
}

// One value in the form "reg.exe query" shows it (a DWORD as "0x..."); name empty for the default
// value. Read through the registry functions: a reg.exe per value would start some fifty processes
// per test, and a query answered wrongly by one of them would read as a value missing.
inline std::optional<RegValue> regQuery(const std::string& key, const std::string& name) {
  unique_hkey k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, underCurrentUser(key).c_str(), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS)
    return std::nullopt;
  std::wstring n = wide(name);
  DWORD type = 0, size = 0;
  LSTATUS e = RegQueryValueExW(k.get(), n.c_str(), nullptr, &type, nullptr, &size);
  if (e == ERROR_FILE_NOT_FOUND) return std::nullopt;
  std::vector<BYTE> data(size + sizeof(wchar_t));
  if (e == ERROR_SUCCESS) e = RegQueryValueExW(k.get(), n.c_str(), nullptr, &type, data.data(), &size);
  if (e != ERROR_SUCCESS) {
    ADD_FAILURE() << key << " " << name << ": cannot be read, error " << e;
    return std::nullopt;
  }
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD v = 0;
    memcpy(&v, data.data(), sizeof v);
    char hex[16];
    snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(v));
    return RegValue{"REG_DWORD", hex};
  }
  if (type == REG_SZ) {
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return RegValue{"REG_SZ", narrow(text)};
  }
  return RegValue{"type " + std::to_string(type), ""};
}

inline bool regKeyExists(const std::string& key) {
  unique_hkey k;
  return RegOpenKeyExW(HKEY_CURRENT_USER, underCurrentUser(key).c_str(), 0, KEY_QUERY_VALUE, k.put()) == ERROR_SUCCESS;
}

inline void regDeleteTree(const std::string& hkcuPath) {
  RegDeleteTreeW(HKEY_CURRENT_USER, wide(hkcuPath).c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, wide(hkcuPath).c_str());
}

inline void regSetText(const std::string& hkcuPath, const std::string& name, const std::string& data) {
  std::wstring w = wide(data);
  RegSetKeyValueW(HKEY_CURRENT_USER, wide(hkcuPath).c_str(), wide(name).c_str(), REG_SZ, w.c_str(),
                  DWORD((w.size() + 1) * sizeof(wchar_t)));
}

// Sets an environment variable for this process (and its children) and puts it back afterwards.
class EnvVar {
 public:
  EnvVar(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    std::wstring n = wide(name_);
    DWORD len = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
    if (len) {
      std::wstring v(len, L'\0');
      v.resize(GetEnvironmentVariableW(n.c_str(), v.data(), len));
      old_ = v;
    }
    set(value);
  }
  ~EnvVar() {
    SetEnvironmentVariableW(wide(name_).c_str(), old_ ? old_->c_str() : nullptr);
  }
  void set(const std::optional<std::string>& value) {
    SetEnvironmentVariableW(wide(name_).c_str(), value ? wide(*value).c_str() : nullptr);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  std::string name_;
  std::optional<std::wstring> old_;
};

inline std::string readAll(const std::string& path) { return readFile(path).value_or("<unreadable>"); }

inline std::string upper(std::string s) {
  for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

// A recording stand-in in place of a program of the system folder (where the installer looks
// first), the system's own put back when the test ends.
class SystemStandIn {
 public:
  explicit SystemStandIn(const std::string& relative) : path_(joinPath(systemFolder(), relative)) {
    createFolder(path_.substr(0, path_.find_last_of('\\'))).value();
    if (fileExists(path_)) moveFile(path_, kept(), MOVEFILE_REPLACE_EXISTING).value();
    EXPECT_TRUE(CopyFileW(wide(toolPath("install_recorder.exe")).c_str(), wide(path_).c_str(), FALSE)) << path_;
  }
  ~SystemStandIn() {
    deleteFile(path_);
    if (fileExists(kept())) (void)moveFile(kept(), path_);
  }
  SystemStandIn(const SystemStandIn&) = delete;
  SystemStandIn& operator=(const SystemStandIn&) = delete;
  // Takes the stand-in away (the system's own stays away too): the program is missing here.
  void remove() { deleteFile(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string kept() const { return path_ + ".bh-system"; }
  std::string path_;
};

class InstallTest : public ::testing::Test {
 protected:
  ScratchDir dir{"install"};
  std::string local = dir / "Local";
  std::string folder = joinPath(local, "Brenthollow");
  std::string exe = joinPath(folder, "Brenthollow.exe");
  std::string pf = dir / "Program Files", pf86 = dir / "Program Files (x86)";
  std::string bin = dir / "bin";
  std::string records = dir / "records";
  EnvVar localVar{"LOCALAPPDATA", local};
  EnvVar profileVar{"USERPROFILE", dir / "profile"};
  EnvVar pfVar{"ProgramFiles", pf};
  EnvVar pf86Var{"ProgramFiles(x86)", pf86};
  EnvVar recordVar{"BH_RECORD_DIR", records};
  EnvVar exitVar{"BH_RECORD_EXIT", std::nullopt};
  EnvVar pathVar{"PATH", bin + ";" + envVar("PATH")};
  // Wine's menu builder, which a saved shortcut starts, does not run as a child of the test.
  EnvVar overrides{"WINEDLLOVERRIDES", withOverride("winemenubuilder.exe=d")};
  static std::string withOverride(const std::string& entry) {
    std::string now = envVar("WINEDLLOVERRIDES");
    return (now.empty() ? "" : now + ";") + entry;
  }

  // The tools the installer finds in the system folder, recording instead of acting (the
  // PowerShell stand-in writes no shortcut: the installer makes them itself).
  // Wine runs its builtin programs of the system folder whatever file is there, so a stand-in
  // cannot take their place: Wine's own powershell.exe is taken away and the stand-in goes to
  // PowerShell's own folder; Wine's rundll32.exe is taken away, so the one on PATH is found.
  std::optional<SystemStandIn> wineBuiltinPowershell, systemPowershell, wineBuiltinRundll32;
  // The same for reg.exe, for a test that wants a recording (or failing) one: the one on PATH.
  void regOnPath(std::optional<SystemStandIn>& away) {
    away.emplace("reg.exe");
    away->remove();
    placeRecorder(joinPath(bin, "reg.exe"));
  }

  void SetUp() override {
    for (const std::string& f : {local, pf, pf86, bin, records}) createFolder(f).value();
    placeRecorder(joinPath(bin, "powershell.exe"));
    placeRecorder(joinPath(bin, "rundll32.exe"));
    wineBuiltinPowershell.emplace("powershell.exe");
    wineBuiltinPowershell->remove();
    systemPowershell.emplace("WindowsPowerShell\\v1.0\\powershell.exe");
    wineBuiltinRundll32.emplace("rundll32.exe");
    wineBuiltinRundll32->remove();
    cleanRegistry();
    removeShortcuts();
  }
  void TearDown() override {
    cleanRegistry();
    removeShortcuts();
  }

  // A running installed copy: the probe placed at the installed path and started.
  struct Running {
    unique_handle process;
    HWND window = nullptr;
  };
  Running startRunningCopy(const std::string& mode) {
    createFolder(folder).value();
    EXPECT_TRUE(CopyFileW(wide(toolPath("install_running_copy.exe")).c_str(), wide(exe).c_str(), FALSE));
    std::wstring cmd = wide(quote(exe) + " " + mode);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Running r;
    if (!CreateProcessW(wide(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      ADD_FAILURE() << "cannot start the running copy";
      return r;
    }
    unique_handle thread(pi.hThread);
    r.process.reset(pi.hProcess);
    waitFor([&] {
      for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"BrenthollowWindow", nullptr));) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == pi.dwProcessId) r.window = w;
      }
      return r.window != nullptr;
    });
    EXPECT_TRUE(r.window) << "the running copy shows no window";
    return r;
  }

  // The installation's shortcuts in the user's Start menu programs folder and on the desktop.
  static std::string programsShortcut() { return joinPath(programsFolder(), "Brenthollow.lnk"); }
  static std::string desktopShortcut() { return joinPath(desktopFolder(), "Brenthollow.lnk"); }
  static void removeShortcuts() {
    deleteFile(programsShortcut());
    deleteFile(desktopShortcut());
  }

  static void cleanRegistry() {
    regDeleteTree(R"(Software\Classes\zindrel)");
    regDeleteTree(R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenthollow)");
    regDeleteTree(R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\KelderwynVoice)");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, LR"(Software\Microsoft\Windows\CurrentVersion\Run)", L"Brenthollow");
  }

  static void placeRecorder(const std::string& path) {
    createFolder(path.substr(0, path.find_last_of('\\'))).value();
    ASSERT_TRUE(CopyFileW(wide(toolPath("install_recorder.exe")).c_str(), wide(path).c_str(), FALSE)) << path;
  }

  // The runs the stand-ins recorded, in order.
  std::vector<nlohmann::json> calls() {
    std::vector<nlohmann::json> out;
    for (const std::string& line : readLines(joinPath(records, "calls.jsonl")))
      if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  std::vector<nlohmann::json> callsOf(const std::string& exeName) {
    std::vector<nlohmann::json> out;
    for (auto& c : calls()) {
      std::string p = c["exe"];
      if (equalFoldTail(p, "\\" + exeName)) out.push_back(c);
    }
    return out;
  }
  static bool equalFoldTail(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && upper(s.substr(s.size() - tail.size())) == upper(tail);
  }

  // The six carried files, as web/ of the source tree holds them (build/<dir>/tests -> ../../../web).
  static std::map<std::string, std::string> sourceWebFiles() {
    std::map<std::string, std::string> files;
    std::string web = cleanPath(testsDir() + "\\..\\..\\..\\web");
    for (const WebFile& f : webFiles()) files[f.name] = readAll(joinPath(web, f.name));
    return files;
  }
  void expectWebFilesIn(const std::string& app) {
    auto want = sourceWebFiles();
    EXPECT_EQ(want.size(), 6u);
    for (const auto& [name, bytes] : want) EXPECT_TRUE(readAll(joinPath(app, name)) == bytes) << name;
  }

  // Every value an installation writes, read back with reg.exe.
  void expectRegistered(const std::string& installedExe, const std::string& installFolder) {
    const std::string q = quote(installedExe);
    EXPECT_EQ(regQuery(kSchemeKey, ""), (RegValue{"REG_SZ", "URL:Brenthollow"}));
    EXPECT_EQ(regQuery(kSchemeKey, "URL Protocol"), (RegValue{"REG_SZ", ""}));
    EXPECT_EQ(regQuery(kSchemeKey + "\\DefaultIcon", ""), (RegValue{"REG_SZ", q + ",0"}));
    EXPECT_EQ(regQuery(kSchemeKey + "\\shell\\open\\command", ""), (RegValue{"REG_SZ", q + " \"%1\""}));
    const std::pair<std::string, RegValue> entry[] = {
        {"DisplayName", {"REG_SZ", "Brenthollow"}},
        {"DisplayVersion", {"REG_SZ", "2.1.5"}},
        {"Publisher", {"REG_SZ", "KELDERWYN LTD"}},
        {"DisplayIcon", {"REG_SZ", q + ",0"}},
        {"InstallLocation", {"REG_SZ", installFolder}},
        {"UninstallString", {"REG_SZ", q + " --uninstall"}},
        {"URLInfoAbout", {"REG_SZ", BH_MAKER_URL}},
        {"NoModify", {"REG_DWORD", "0x1"}},
        {"NoRepair", {"REG_DWORD", "0x1"}},
        {"EstimatedSize", {"REG_DWORD", "0x2328"}},
    };
    for (const auto& [name, value] : entry) EXPECT_EQ(regQuery(kEntryKey, name), value) << name;
  }
};

}  // namespace bh::test
