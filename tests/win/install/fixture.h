#pragma once
// Shared set-up of the installer's tests under Wine: a private user folder, program folders and
// recording stand-ins (powershell.exe and rundll32.exe first on PATH, fake browsers where the
// program looks for them), and the registry read back with reg.exe.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "../support.h"
#include "base/webfiles.h"
#include "install/install.h"
#include "install/plan.h"

namespace bh::test {

inline const std::string kSchemeKey = R"(HKCU\Software\Classes\zindrel)";
inline const std::string kEntryKey = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenthollow)";
inline const std::string kRunKey = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)";
inline const std::string kOldEntryKey = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KelderwynVoice)";

inline std::string systemFolder() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return narrow(std::wstring_view(buf, n));
}

// Runs a program and returns what it wrote to standard output, and its exit code once it has
// ended. Its output ends before the process does; on a busy machine the rest of its exit can take
// a while, and an exit code read before it (STILL_ACTIVE) would pass for a failed query.
inline std::pair<std::string, DWORD> capture(const std::string& exe, const std::string& line) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  CreatePipe(&r, &w, &sa, 0);
  unique_handle readEnd(r), writeEnd(w);
  SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = w;
  si.hStdError = w;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = wide(line);
  if (!CreateProcessW(wide(exe).c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return {"", DWORD(-1)};
  unique_handle process(pi.hProcess), thread(pi.hThread);
  writeEnd.reset();
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(r, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  if (WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << line << ": did not end within 120 s";
    TerminateProcess(process.get(), 1);
    return {out, DWORD(-1)};
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return {out, code};
}

struct RegValue {
  std::string type, data;
  bool operator==(const RegValue&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const RegValue& v) { return o << v.type << " [" << v.data << "]"; }

// One value as "reg.exe query" shows it; name empty for the default value.
inline std::optional<RegValue> regQuery(const std::string& key, const std::string& name) {
  std::string exe = joinPath(systemFolder(), "reg.exe");
  std::string args = name.empty() ? " /ve" : " /v " + quote(name);
  auto [out, code] = capture(exe, quote(exe) + " query " + quote(key) + args);
  if (code != 0) return std::nullopt;
  std::string shown = name.empty() ? "(Default)" : name;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    const std::string lead = "    " + shown + "    ";
    if (!line.starts_with(lead)) continue;
    std::string rest = line.substr(lead.size());
    std::size_t gap = rest.find("    ");
    if (gap == std::string::npos) return RegValue{rest, ""};
    return RegValue{rest.substr(0, gap), rest.substr(gap + 4)};
  }
  return std::nullopt;
}

inline bool regKeyExists(const std::string& key) {
  std::string exe = joinPath(systemFolder(), "reg.exe");
  return capture(exe, quote(exe) + " query " + quote(key)).second == 0;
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

  void SetUp() override {
    for (const std::string& f : {local, pf, pf86, bin, records}) createFolder(f).value();
    placeRecorder(joinPath(bin, "powershell.exe"));
    placeRecorder(joinPath(bin, "rundll32.exe"));
    cleanRegistry();
  }
  void TearDown() override { cleanRegistry(); }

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
