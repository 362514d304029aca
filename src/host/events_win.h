#pragma once
// The runtime's events on the host window's view (events_win.cpp): what each event of the page,
// its navigations and its processes does to the window. Each returns the handler's HRESULT.
#include <functional>

#include "host/failures.h"
#include "host/host_win.h"

namespace bh {

// The page's window commands ("max", "drag", "quit", ...) carried out on the window.
void windowCommand(appWin& w, const Command& c);
uintptr_t onWebMessage(appWin& w, IUnknown* args);
uintptr_t onNewWindow(appWin& w, IUnknown* args);
uintptr_t onLaunchingExternal(appWin& w, IUnknown* args);
uintptr_t onPermission(appWin& w, IUnknown* args);
uintptr_t onTitle(appWin& w);
uintptr_t onNavigationStarting(appWin& w, IUnknown* args);
uintptr_t onFrameNavigationStarting(IUnknown* args);
uintptr_t onContentLoading(appWin& w, IUnknown* args);
uintptr_t onProcessFailed(appWin& w, IUnknown* args);
uintptr_t onNavigationCompleted(appWin& w);

// The clock the failure reports are timed by; the tests hand in their own.
std::function<ProcessFailures::clock::time_point()>& failureClock();

}  // namespace bh
