// The composition root: reads the facts of one start from the system and hands each action to the
// subsystem that owns it. Nothing below start-up includes a header from here.
#include "startup/startup_win.h"

#include "base/win.h"

#include <shellapi.h>

#include "base/fs_win.h"
#include "base/path.h"
#include "base/identity.h"
#include "base/messages.h"
#include "base/process_win.h"
#include "base/raii_win.h"
#include "base/sysfn_win.h"
#include "base/text.h"
#include "host/host.h"
#include "install/install.h"
#include "overlay/overlay.h"
#include "startup/target.h"
#include "steam/steam.h"
#include "voice/duck.h"
#include "voice/hotkeys.h"

namespace bh {

namespace {
// GetCurrentPackageFullName's answer for a process that has no package identity.
static_assert(APPMODEL_ERROR_NO_PACKAGE == 15700);
static_assert(kMbIconError == MB_ICONERROR);
}  // namespace

std::vector<std::string> commandLineArgs() {
  int argc = 0;
  unique_hlocal mem(reinterpret_cast<HLOCAL>(CommandLineToArgvW(GetCommandLineW(), &argc)));
  auto argv = static_cast<wchar_t**>(mem.get());
  std::vector<std::string> args;
  for (int i = 0; argv && i < argc; ++i) args.push_back(narrow(argv[i]));
  if (args.empty()) args.emplace_back();
  return args;
}

// The overlay's and the voice helpers' messages share no text; Steam's come after them. The
// overlay is emptied before the levels come back at the session's end.
Routes featureRoutes() {
  return routesOf({&overlayPageRoute(), &voicePageRoute(), &steamPageRoute()}, [](std::string text) { post(text); });
}

bool WinStartEnv::packaged() {
  auto getPackage = systemFns().getCurrentPackageFullName;
  if (!getPackage) return false;
  if (auto self = selfPath(); self && !containsFold(*self, "\\windowsapps\\")) return false;
  UINT32 len = 0;
  return getPackage(&len, nullptr) != APPMODEL_ERROR_NO_PACKAGE;
}

bool WinStartEnv::runningInstalled() {
  auto self = selfPath();
  // The file itself decides: an 8.3 name or a mapped drive writes the same file differently.
  return self && sameFile(*self, installedExe());
}

std::string WinStartEnv::serverFromName() {
  auto self = selfPath();
  return self ? serverFromBaseName(std::string(fileNameOf(*self))) : std::string();
}

std::string WinStartEnv::serverFromSelf() {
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

bool WinStartEnv::runtimePresent() { return !webview2Dll().empty(); }

bool WinStartEnv::alreadyInstalled() { return fileExists(installedExe()); }

std::string WinStartEnv::lang() { return bh::lang(); }

// A running copy the uninstaller stopped may have been ducking: its levels go back before the
// journal that names them is removed with the folder, and the programs that are not there to
// take theirs back are named in the notice.
void WinStartEnv::uninstall() {
  bh::uninstall([] { return duckReplayNow(5000); });
}

SetupOutcome WinStartEnv::setupFlow(const std::string& target) { return bh::setupFlow(target, featureRoutes()); }

std::expected<bool, Error> WinStartEnv::install(bool desktop, bool autostart) { return bh::install(desktop, autostart); }

std::expected<void, Error> WinStartEnv::startInstalled(const std::string& target) {
  std::string exe = installedExe();
  Args args;
  if (!target.empty()) args = {"--open", target};
  return startProgram(exe, args);
}

void WinStartEnv::launch(const std::string& target, bool welcome) { bh::launch(target, welcome); }

int WinStartEnv::box(const std::string& text, unsigned flags) { return bh::box(text, flags); }

void WinStartEnv::writeWeb() { (void)bh::writeWeb(); }

bool WinStartEnv::singleInstance(const std::string& target) {
  return bh::singleInstance(target.empty() ? std::string() : openURL(target));
}

std::string WinStartEnv::openURL(const std::string& target) { return openURLOf(launcherURL(), target); }

bool WinStartEnv::runWindow(const WindowSpec& spec) {
  // Levels an earlier run could not put back (a crash, End task, the session's end) come back
  // first, off the window's thread.
  duckReplayAtStart();
  return bh::runWindow(spec, featureRoutes());
}

void WinStartEnv::overlayHide() { bh::overlayHide(); }

void WinStartEnv::duckStop() { bh::duckStop(); }

}  // namespace bh
