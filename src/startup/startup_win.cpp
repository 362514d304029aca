#include "startup/startup_win.h"

#include "base/win.h"

#include <shellapi.h>

#include "base/fs_win.h"
#include "base/raii_win.h"
#include "base/text.h"
#include "base/win.h"
#include "host/host.h"
#include "install/install.h"
#include "overlay/overlay.h"
#include "startup/messages.h"
#include "startup/target.h"
#include "voice/duck.h"

namespace bh {

namespace {
constexpr unsigned kMbSetForeground = 0x10000;
constexpr LONG kAppModelErrorNoPackage = 15700;

std::string baseName(const std::string& path) {
  std::size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}
}  // namespace

std::string lang() { return std::string(langFromId(GetUserDefaultUILanguage())); }

std::string tr(std::string_view key) { return std::string(message(lang(), key)); }

int box(const std::string& text, unsigned flags) {
  // A text holding a NUL cannot cross to UTF-16 whole: the box then shows no text.
  std::wstring w = wide(text);
  const wchar_t* body = text.find('\0') == std::string::npos ? w.c_str() : nullptr;
  return MessageBoxW(nullptr, body, L"Brenthollow", flags | kMbSetForeground);
}

bool packaged() {
  using Fn = LONG(WINAPI*)(UINT32*, PWSTR);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetCurrentPackageFullName")));
  if (!fn) return false;
  if (auto self = selfPath(); self && !containsFold(*self, "\\windowsapps\\")) return false;
  UINT32 len = 0;
  return fn(&len, nullptr) != kAppModelErrorNoPackage;
}

bool runningInstalled() {
  auto self = selfPath();
  if (!self) return false;
  return equalFold(cleanPath(*self), cleanPath(installedExe()));
}

std::string serverFromName() {
  auto self = selfPath();
  return self ? serverFromBaseName(baseName(*self)) : std::string();
}

std::string serverFromSelf() {
  auto self = selfPath();
  if (!self) return {};
  unique_file f(CreateFileW(wide(*self).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return {};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size) || size.QuadPart < 0) return {};
  return serverFromTrailer(uint64_t(size.QuadPart), [&](uint64_t off, std::size_t n, char* out) {
    LARGE_INTEGER pos;
    pos.QuadPart = LONGLONG(off);
    if (!SetFilePointerEx(f.get(), pos, nullptr, FILE_BEGIN)) return false;
    DWORD got = 0;
    return ReadFile(f.get(), out, DWORD(n), &got, nullptr) && got == n;
  });
}

void startInstalled(const std::string& target) {
  std::wstring exe = wide(installedExe());
  // Both arguments quoted; a target is a normalised URL and holds no double quote.
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!target.empty()) cmd += L" --open \"" + wide(target) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    unique_handle process(pi.hProcess), thread(pi.hThread);
  }
}

std::string fileURL(const std::string& name) { return fileURLOfPath(joinPath(joinPath(baseDir(), "app"), name)); }

std::string openURL(const std::string& target) { return openURLOf(fileURL("index.html"), target); }

std::vector<std::string> commandLineArgs() {
  int argc = 0;
  unique_hlocal mem;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  mem.reset(reinterpret_cast<HLOCAL>(argv));
  std::vector<std::string> args;
  for (int i = 0; argv && i < argc; ++i) args.push_back(narrow(argv[i]));
  if (args.empty()) args.emplace_back();
  return args;
}

bool WinStartEnv::packaged() { return bh::packaged(); }
bool WinStartEnv::runningInstalled() { return bh::runningInstalled(); }
std::string WinStartEnv::serverFromName() { return bh::serverFromName(); }
std::string WinStartEnv::serverFromSelf() { return bh::serverFromSelf(); }
bool WinStartEnv::runtimePresent() { return !webview2Dll().empty(); }
bool WinStartEnv::alreadyInstalled() { return fileExists(installedExe()); }
std::string WinStartEnv::lang() { return bh::lang(); }
void WinStartEnv::uninstall() { bh::uninstall(); }
void WinStartEnv::setupFlow(const std::string& target) { bh::setupFlow(target); }
std::expected<bool, Error> WinStartEnv::install(bool desktop, bool autostart) { return bh::install(desktop, autostart); }
void WinStartEnv::startInstalled(const std::string& target) { bh::startInstalled(target); }
void WinStartEnv::launch(const std::string& target, bool welcome) { bh::launch(target, welcome); }
int WinStartEnv::box(const std::string& text, unsigned flags) { return bh::box(text, flags); }
void WinStartEnv::writeWeb() { (void)bh::writeWeb(); }
bool WinStartEnv::singleInstance(const std::string& target) { return bh::singleInstance(target); }
std::string WinStartEnv::openURL(const std::string& target) { return bh::openURL(target); }
bool WinStartEnv::runWindow(const WindowSpec& spec) { return bh::runWindow(spec, nullptr); }
void WinStartEnv::overlayHide() { bh::overlayHide(); }
void WinStartEnv::duckStop() { bh::duckStop(); }

}  // namespace bh
