// The program's entry: gather the command line and hand it to the start-up decision.
#include <cstdlib>

#include "base/win.h"
#include "startup/startup_win.h"

// The C++ runtime's default terminate handler names the escaping exception on standard error,
// which a GUI program does not have, and brings in a symbol demangler (some 45 KB) to do it.
// Ending the process the same way without the message keeps the behaviour and drops the bytes.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // A downloaded copy runs from the Downloads folder, where anyone's page may have left a DLL:
  // from here on, every library this process loads by name comes from System32 alone (the
  // program's own folder and the current folder are never searched). Its imports are Known DLLs,
  // which the loader takes from System32 before any of this runs.
  // https://learn.microsoft.com/windows/win32/api/libloaderapi/nf-libloaderapi-setdefaultdlldirectories
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  bh::WinStartEnv env;
  return bh::startUp(bh::commandLineArgs(), env);
}
