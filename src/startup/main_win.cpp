// The program's entry: gather the command line and hand it to the start-up decision.
#include "base/win.h"
#include "startup/startup_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  bh::WinStartEnv env;
  return bh::startUp(bh::commandLineArgs(), env);
}
