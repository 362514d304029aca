#pragma once
// The host window's operations as start-up, the setup flow and the voice features call them.
// Declared without Windows types; defined in the *_win.cpp files of this folder.
#include <string>

#include "host/routing.h"

namespace bh {

// What a host window shows and how: the main window or the setup window.
struct WindowSpec {
  std::string title;
  std::string address;
  int width = 0, height = 0;  // outer size in 96-DPI units
  bool fixed = false;         // no resizing, no tray: closing it ends its message loop
  bool startHidden = false;   // stays in the tray until asked for
};

// Full path of the newest installed WebView2 runtime library, or empty.
std::string webview2Dll();

// Shows the window with its web view and runs its message loop until the window is destroyed.
// Page messages go to the window's own commands, then to `routes` (the greeting, the features,
// the owner; the caller hands them in, and `routes.window` is ignored). False when the window or its web view
// did not come up.
bool runWindow(const WindowSpec& spec, Routes routes);

// One main window per user. Hands `handover` (the launcher address to load, or empty for none)
// to a running instance; true when one took the request (this process then ends).
bool singleInstance(const std::string& handover);

// The main window is the foreground window (any thread may ask).
bool mainWindowInFront();

// Queues a text for the page; any thread may call it.
void post(const std::string& text);

// Shows a balloon on the main window's tray icon, titled with the product's name; any thread may
// call it. Dropped when there is no main window.
void trayNotice(const std::string& text);

}  // namespace bh
