#pragma once
// The host window's operations as start-up and the other subsystems call them.
// Declared without Windows types; defined in the *_win.cpp files of this folder.
#include <functional>
#include <string>

#include "startup/startup.h"

namespace bh {

// Full path of the newest installed WebView2 runtime library, or empty.
std::string webview2Dll();

// Handles a page message the host's own routing did not take (the setup page's owner).
using PageHandler = std::function<void(const std::string& message)>;
// Shows the window with its web view and runs its message loop until the window is destroyed.
// False when the window or its web view did not come up.
bool runWindow(const WindowSpec& spec, PageHandler handler);

// Hands the request to a running instance; true when one took it (this process then ends).
bool singleInstance(const std::string& target);

// Queues a text for the page; any thread may call it.
void post(const std::string& text);

}  // namespace bh
