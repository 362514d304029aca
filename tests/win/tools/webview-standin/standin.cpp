// A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll, for the whole-program tests.
// Written from the interfaces' published slot order, without the runtime's SDK headers.
//
// Next to the library:
//   script.txt  how creation goes, one "key value" per line:
//                 entry ok|fail             the export's own result
//                 environment ok|fail|null|never|hold
//                 controller ok|fail|null|never|hold
//                 runtime current|old
//               "hold" waits for the control command "release"; "never" never answers.
//               "fail" completes with E_FAIL; "fail <hresult> <n>" completes the first n
//               creations of this log with that result (hexadecimal) and the later ones as "ok",
//               as the runtime answers while another copy still holds the user-data folder
//               (0x800700AA) or right after its old browser processes were ended (0x8007139F).
//               "runtime old" is a runtime from before the later interfaces the program asks
//               for: QueryInterface answers E_NOINTERFACE for ICoreWebView2_18 (no
//               LaunchingExternalUriScheme), ICoreWebView2Controller4,
//               ICoreWebView2NavigationStartingEventArgs3 and NewWindowRequestedEventArgs3.
//   log.txt     every call the program makes, one line each: "<FILETIME> <call> <arguments>".
//               The runtime's WEBVIEW2_* settings are logged as the environment holds them when
//               an environment is made ("env NAME=value") and when a controller is made
//               ("controller env NAME=value"), the two moments the runtime reads them.
//
// Page events are raised on the program's window thread, inside its message loop: the tests send
// commands (UTF-8) by WM_COPYDATA to the message-only window of class "BhStandInControl" whose
// title is the library's folder:
//   message <source> <text>       a page message from the document at <source> (text to the end)
//   nonstring <source>            a message that is not a string
//   title <text>                  the document title changes
//   newwindow [gesture] [frame=<source>] [pos=<left>,<top>] [size=<width>,<height>] <uri>
//                                 a new window is requested (by that frame; by default the top
//                                 document), with window.open's features when given; answers 1
//                                 when marked handled. Neither handled nor given a view of the
//                                 program's, it opens as the runtime's own popup window ("popup
//                                 left to the runtime <uri>").
//   navigate [gesture] [back|forward|reload] [error|abort] [from=<origin>] <uri> [<redirect>..]
//                                 the page navigates (with redirects); answers 1 when it commits.
//               back/forward/reload: the navigation's kind (NavigationStarting args 3); "error"
//               commits the runtime's error page (ContentLoading IsErrorPage, a failed
//               NavigationCompleted); "abort" never commits (a download, an empty answer): Starting,
//               then a failed Completed, no ContentLoading, the source unchanged. An address of
//               another program (not http, https, file, about) raises LaunchingExternalUriScheme
//               after NavigationStarting when the program subscribed, with the initiating origin
//               from= or the current document's; without a cancel the runtime's dialog would show
//               ("external dialog <uri>"). It never commits.
//   frame [gesture] <frame-source> <uri>
//                                 a frame of the page navigates: FrameNavigationStarting first (a
//                                 cancel there ends it); a web address commits in the frame, an
//                                 address of another program raises LaunchingExternalUriScheme
//                                 (current runtime) or goes to the runtime's dialog (old runtime)
//   redirect <uri> <hop>..        the program's own Navigate to <uri> is redirected through the hops
//   race <source> <text> <uri>    a page message, and a navigation the page started after sending
//                                 it; the runtime does not order the two, and here the navigation
//                                 comes first
//               "gesture": a user's click asked for it. As the runtime documents, IsUserInitiated
//               is false for what a page's script does on its own, true with a gesture and for
//               the program's own Navigate calls; a redirect hop keeps its navigation's value.
//   permission <kind> <uri>       a permission request; answers the state the program set
//   fail <kind>                   a runtime process fails (ProcessFailed with that kind). Kind 0, the
//                                 browser process, closes the view first: from then on its calls
//                                 fail, as the runtime documents, until a new environment is made.
//                                 Kinds 1 and 2 (the page's renderer) leave it open; Reload loads
//                                 the current address again. Kind 2, RENDER_PROCESS_UNRESPONSIVE,
//                                 is what the runtime raises again every few seconds for as long
//                                 as one hang lasts (CoreWebView2ProcessFailedKind): a test sends
//                                 it once per report.
//   offline <n>                   the program's next n navigations to http(s) addresses meet no
//                                 network: each commits the runtime's error page
//   release                       completes a held creation
//
// Like the runtime, it is strict about the calling convention: every slot is a typed function,
// each add_* needs its token buffer, and completion results arrive with the upper half of their
// register filled with garbage, so only a 32-bit comparison sees success.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <objbase.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "../append_line.h"

namespace {

HMODULE self;
std::wstring folder;  // with a trailing backslash
DWORD windowThread;
HWND control;
HWND viewWindow;

std::string utf8(const wchar_t* w) {
  if (!w) return "<null>";
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}
std::wstring utf16(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}
wchar_t* coString(const std::string& s) {
  std::wstring w = utf16(s);
  auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
  std::copy(w.begin(), w.end(), p);
  p[w.size()] = 0;
  return p;
}

void log(std::string line) {
  std::string esc;
  for (char c : line) {
    if (c == '\\') esc += "\\\\";
    else if (c == '\n') esc += "\\n";
    else if (c == '\r') esc += "\\r";
    else esc += c;
  }
  if (windowThread && GetCurrentThreadId() != windowThread) esc += " [wrong thread]";
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%llu ", (unsigned long long)(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime));
  std::string out = stamp + esc + "\n";
  bh::standin::appendLine((folder + L"log.txt").c_str(), out);
}

std::string hex(HRESULT hr) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", (unsigned long)uint32_t(hr));
  return text;
}

// How many lines of this log begin with `prefix` (after the time stamp).
int loggedCount(const std::string& prefix) {
  HANDLE f = CreateFileW((folder + L"log.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  std::string text;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  CloseHandle(f);
  int n = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::size_t sp = text.find(' ', pos);
    if (sp < end && text.compare(sp + 1, prefix.size(), prefix) == 0) ++n;
    pos = end + 1;
  }
  return n;
}

std::string scriptValue(const std::string& key, const std::string& fallback) {
  HANDLE f = CreateFileW((folder + L"script.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return fallback;
  char buf[4096];
  DWORD got = 0;
  ReadFile(f, buf, sizeof buf - 1, &got, nullptr);
  CloseHandle(f);
  std::string text(buf, got), line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    pos = end + 1;
  }
  return fallback;
}

// ---- objects and their vtables -------------------------------------------------------------

struct Obj {
  void** vtbl;
  const char* name;
  LONG refs;
};

// The interfaces an old runtime does not have, with their IIDs as the published WebView2.h
// declares them.
constexpr GUID kLaterInterfaces[] = {
    {0x7A626017, 0x28BE, 0x49B2, {0xB8, 0x65, 0x3B, 0xA2, 0xB3, 0x52, 0x2D, 0x90}},  // ICoreWebView2_18
    {0x97D418D5, 0xA426, 0x4E49, {0xA1, 0x51, 0xE1, 0xA1, 0x0F, 0x32, 0x7D, 0x9E}},  // ICoreWebView2Controller4
    {0xDDFFE494, 0x4942, 0x4BD2, {0xAB, 0x73, 0x35, 0xB8, 0xFF, 0x40, 0xE1, 0x9F}},  // NavigationStartingEventArgs3
    {0x842BED3C, 0x6AD6, 0x4DD9, {0xB9, 0x38, 0x28, 0xC9, 0x66, 0x67, 0xAD, 0x66}},  // NewWindowRequestedEventArgs3
};
bool oldRuntime;  // "runtime old" in the script, read when an environment is made

HRESULT STDMETHODCALLTYPE qi(Obj* o, const GUID* iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (oldRuntime && iid)
    for (const GUID& later : kLaterInterfaces)
      if (IsEqualGUID(*iid, later)) {
        log(std::string("QueryInterface ") + o->name + " refused");
        return E_NOINTERFACE;
      }
  *out = o;
  InterlockedIncrement(&o->refs);
  return S_OK;
}
ULONG STDMETHODCALLTYPE addRef(Obj* o) {
  log(std::string("AddRef ") + o->name);
  return ULONG(InterlockedIncrement(&o->refs));
}
ULONG STDMETHODCALLTYPE release(Obj* o) { return ULONG(InterlockedDecrement(&o->refs)); }

template <int N>
HRESULT STDMETHODCALLTYPE unexpected(Obj* o) {
  log(std::string("unexpected ") + o->name + " slot " + std::to_string(N));
  return E_NOTIMPL;
}

template <std::size_t Size, std::size_t... I>
std::array<void*, Size> stubTable(std::index_sequence<I...>) {
  return {reinterpret_cast<void*>(&unexpected<int(I)>)...};
}

template <std::size_t Size>
struct Table {
  std::array<void*, Size> slots = stubTable<Size>(std::make_index_sequence<Size>{});
  Table() {
    slots[0] = reinterpret_cast<void*>(&qi);
    slots[1] = reinterpret_cast<void*>(&addRef);
    slots[2] = reinterpret_cast<void*>(&release);
  }
  template <typename F>
  Table& at(int i, F f) {
    slots[i] = reinterpret_cast<void*>(f);
    return *this;
  }
  void** get() { return slots.data(); }
};

// A handler object of the program: completion handlers take (result, object), event handlers
// (sender, arguments).
using CompletionInvoke = HRESULT(STDMETHODCALLTYPE*)(void* self, uint64_t result, void* object);
using EventInvoke = HRESULT(STDMETHODCALLTYPE*)(void* self, void* sender, void* args);
using AddRefFn = ULONG(STDMETHODCALLTYPE*)(void* self);

void* slotOf(void* object, int i) { return (*static_cast<void***>(object))[i]; }

void complete(void* handler, HRESULT hr, void* object) {
  uint64_t word = 0xBAD0C0DE00000000ull | uint32_t(hr);
  reinterpret_cast<CompletionInvoke>(slotOf(handler, 3))(handler, word, object);
}

Obj environment, controller, webview, settings;
void* environmentHandler;
void* controllerHandler;
enum Ev {
  evMessage,
  evNewWindow,
  evPermission,
  evTitle,
  evNavStarting,
  evProcessFailed,
  evNavCompleted,
  evContentLoading,
  evLaunchingExternal,
  evFrameNavStarting,
  evCount
};
const char* evNames[evCount] = {"WebMessageReceived", "NewWindowRequested", "PermissionRequested",
                                "DocumentTitleChanged", "NavigationStarting", "ProcessFailed",
                                "NavigationCompleted", "ContentLoading", "LaunchingExternalUriScheme",
                                "FrameNavigationStarting"};
// Each committed document has a number. Like the runtime, a posted text is delivered a little
// later, and only to the document it was posted to: one that has been navigated away from by then
// never sees it.
uint64_t documentNumber;
std::deque<std::pair<std::string, uint64_t>> postedTexts;
// The browser process has exited: the view is closed and answers every call with an error.
bool closed;
constexpr HRESULT kClosed = HRESULT(0x8007139F);  // HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
std::vector<void*> handlers[evCount];
std::string source = "about:blank";
std::string title;
uint64_t lastNavigation = 100;
std::deque<std::string> hostNavigations;
int offlineNavigations;  // the program's next web navigations that meet no network
bool heldEnvironment, heldController;

// Event handlers of the program on the stack. The runtime documents that a handler must not close
// the view or run a nested message loop; the stand-in logs either as a "fault:" line.
int eventDepth = 0;

void raise(Ev ev, void* args) {
  ++eventDepth;
  for (void* h : handlers[ev]) reinterpret_cast<EventInvoke>(slotOf(h, 3))(h, &webview, args);
  --eventDepth;
}

// ---- event arguments -------------------------------------------------------------------------

struct MessageArgs : Obj {
  std::string source, text;
  bool isString;
};
HRESULT STDMETHODCALLTYPE msgSource(MessageArgs* a, wchar_t** out) {
  if (!out) return E_POINTER;
  *out = coString(a->source);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE msgAsJson(MessageArgs* a, wchar_t** out) {
  *out = coString("\"" + a->text + "\"");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE msgTryString(MessageArgs* a, wchar_t** out) {
  if (!out) return E_POINTER;
  if (!a->isString) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  *out = coString(a->text);
  return S_OK;
}

// ICoreWebView2WindowFeatures: get_HasPosition 3, get_HasSize 4, get_Left 5, get_Top 6,
// get_Height 7, get_Width 8, then the four ShouldDisplay* flags 9..12 (menu bar, status,
// toolbar, scroll bars), as window.open's features give them.
struct WindowFeatures : Obj {
  BOOL hasPosition, hasSize;
  UINT32 left, top, width, height;
};
template <typename T, T WindowFeatures::*M>
HRESULT STDMETHODCALLTYPE featureGet(WindowFeatures* f, T* out) {
  if (!out) return E_POINTER;
  *out = f->*M;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE featureFlag(WindowFeatures*, BOOL* out) {
  if (!out) return E_POINTER;
  *out = TRUE;
  return S_OK;
}
Table<13> featuresTable = Table<13>()
                              .at(3, &featureGet<BOOL, &WindowFeatures::hasPosition>)
                              .at(4, &featureGet<BOOL, &WindowFeatures::hasSize>)
                              .at(5, &featureGet<UINT32, &WindowFeatures::left>)
                              .at(6, &featureGet<UINT32, &WindowFeatures::top>)
                              .at(7, &featureGet<UINT32, &WindowFeatures::height>)
                              .at(8, &featureGet<UINT32, &WindowFeatures::width>)
                              .at(9, &featureFlag)
                              .at(10, &featureFlag)
                              .at(11, &featureFlag)
                              .at(12, &featureFlag);
WindowFeatures features;

struct NewWindowArgs : Obj {
  std::string uri, frameSource;
  BOOL handled, userInitiated;
  bool newWindow;
  WindowFeatures features;  // what window.open named; a link's target names nothing
};
// get_WindowFeatures, slot 10 (after get_IsUserInitiated 8 and GetDeferral 9). The runtime hands
// out a new reference; the stand-in's object is static.
HRESULT STDMETHODCALLTYPE nwFeatures(NewWindowArgs* a, Obj** out) {
  if (!out) return E_POINTER;
  features = a->features;
  features.vtbl = featuresTable.get();
  features.name = "WindowFeatures";
  features.refs = 1;
  *out = &features;
  return S_OK;
}
// put_NewWindow, slot 4: the program hosts the popup in a view of its own.
HRESULT STDMETHODCALLTYPE nwPutNewWindow(NewWindowArgs* a, Obj* view) {
  log(std::string("put_NewWindow ") + (view ? "view" : "null"));
  a->newWindow = view != nullptr;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE nwUri(NewWindowArgs* a, wchar_t** out) {
  *out = coString(a->uri);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE nwPutHandled(NewWindowArgs* a, BOOL v) {
  log("put_Handled " + std::to_string(v));
  a->handled = v;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE nwGetHandled(NewWindowArgs* a, BOOL* v) {
  *v = a->handled;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE nwUserInitiated(NewWindowArgs* a, BOOL* v) {
  if (!v) return E_POINTER;
  *v = a->userInitiated;
  return S_OK;
}

struct PermissionArgs : Obj {
  std::string uri;
  int kind, state;
};
HRESULT STDMETHODCALLTYPE permUri(PermissionArgs* a, wchar_t** out) {
  *out = coString(a->uri);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE permKind(PermissionArgs* a, int* k) {
  *k = a->kind;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE permGetState(PermissionArgs* a, int* s) {
  *s = a->state;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE permPutState(PermissionArgs* a, int s) {
  log("put_State " + std::to_string(s) + " " + a->uri);
  a->state = s;
  return S_OK;
}

struct NavArgs : Obj {
  std::string uri;
  BOOL redirected, cancel, userInitiated;
  uint64_t id;
  int kind;  // COREWEBVIEW2_NAVIGATION_KIND: reload 0, back or forward 1, new document 2
};
// ICoreWebView2NavigationStartingEventArgs3::get_NavigationKind, slot 12 (args 3..9, args2 10..11).
HRESULT STDMETHODCALLTYPE navKind(NavArgs* a, int* v) {
  if (!v) return E_POINTER;
  *v = a->kind;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE navUri(NavArgs* a, wchar_t** out) {
  *out = coString(a->uri);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE navUserInitiated(NavArgs* a, BOOL* v) {
  if (!v) return E_POINTER;
  *v = a->userInitiated;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE navRedirected(NavArgs* a, BOOL* v) {
  *v = a->redirected;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE navGetCancel(NavArgs* a, BOOL* v) {
  *v = a->cancel;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE navPutCancel(NavArgs* a, BOOL v) {
  log("put_Cancel " + std::to_string(v) + " " + a->uri);
  a->cancel = v;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE navId(NavArgs* a, UINT64* v) {
  *v = a->id;
  return S_OK;
}

// ICoreWebView2FrameInfo: get_Name 3, get_Source 4.
struct FrameInfo : Obj {
  std::string source;
};
HRESULT STDMETHODCALLTYPE frameName(FrameInfo*, wchar_t** out) {
  if (!out) return E_POINTER;
  *out = coString("");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE frameSource(FrameInfo* f, wchar_t** out) {
  if (!out) return E_POINTER;
  *out = coString(f->source);
  return S_OK;
}
Table<5> frameInfoTable = Table<5>().at(3, &frameName).at(4, &frameSource);
FrameInfo frameInfo;
// ICoreWebView2NewWindowRequestedEventArgs3::get_OriginalSourceFrameInfo, slot 12 (args 3..10,
// args2 get_Name 11). The runtime hands out a new reference; the stand-in's object is static.
HRESULT STDMETHODCALLTYPE nwSourceFrame(NewWindowArgs* a, Obj** out) {
  if (!out) return E_POINTER;
  frameInfo = FrameInfo{};
  frameInfo.vtbl = frameInfoTable.get();
  frameInfo.name = "FrameInfo";
  frameInfo.refs = 1;
  frameInfo.source = a->frameSource;
  *out = &frameInfo;
  return S_OK;
}

// ICoreWebView2LaunchingExternalUriSchemeEventArgs: get_Uri 3, get_InitiatingOrigin 4,
// get_IsUserInitiated 5, get_Cancel 6, put_Cancel 7, GetDeferral 8.
struct LaunchArgs : Obj {
  std::string uri, origin;
  BOOL userInitiated, cancel;
};
HRESULT STDMETHODCALLTYPE launchUri(LaunchArgs* a, wchar_t** out) {
  if (!out) return E_POINTER;
  *out = coString(a->uri);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE launchOrigin(LaunchArgs* a, wchar_t** out) {
  if (!out) return E_POINTER;
  *out = coString(a->origin);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE launchUser(LaunchArgs* a, BOOL* v) {
  if (!v) return E_POINTER;
  *v = a->userInitiated;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE launchGetCancel(LaunchArgs* a, BOOL* v) {
  if (!v) return E_POINTER;
  *v = a->cancel;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE launchPutCancel(LaunchArgs* a, BOOL v) {
  log("put_Cancel " + std::to_string(v) + " " + a->uri);
  a->cancel = v;
  return S_OK;
}
Table<9> launchTable =
    Table<9>().at(3, &launchUri).at(4, &launchOrigin).at(5, &launchUser).at(6, &launchGetCancel).at(7, &launchPutCancel);

Table<8> messageTable = Table<8>().at(3, &msgSource).at(4, &msgAsJson).at(5, &msgTryString);
Table<13> newWindowTable = Table<13>()
                               .at(3, &nwUri)
                               .at(4, &nwPutNewWindow)
                               .at(6, &nwPutHandled)
                               .at(7, &nwGetHandled)
                               .at(8, &nwUserInitiated)
                               .at(10, &nwFeatures)
                               .at(12, &nwSourceFrame);
Table<10> permissionTable = Table<10>().at(3, &permUri).at(4, &permKind).at(6, &permGetState).at(7, &permPutState);
struct NavDoneArgs : Obj {
  uint64_t id;
  BOOL success = TRUE, errorPage = FALSE;
};
HRESULT STDMETHODCALLTYPE doneSuccess(NavDoneArgs* a, BOOL* out) {
  if (!out) return E_POINTER;
  *out = a->success;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE doneId(NavDoneArgs* a, UINT64* out) {
  if (!out) return E_POINTER;
  *out = a->id;
  return S_OK;
}
Table<8> navDoneTable = Table<8>().at(3, &doneSuccess).at(5, &doneId);

// ContentLoading: raised at the commit, after the source has changed and before the document's
// scripts run or NavigationCompleted. get_IsErrorPage is slot 3, get_NavigationId slot 4.
HRESULT STDMETHODCALLTYPE loadingErrorPage(NavDoneArgs* a, BOOL* out) {
  if (!out) return E_POINTER;
  *out = a->errorPage;
  return S_OK;
}
Table<6> contentLoadingTable = Table<6>().at(3, &loadingErrorPage).at(4, &doneId);

struct FailedArgs : Obj {
  int kind;
};
HRESULT STDMETHODCALLTYPE failedKind(FailedArgs* a, int* out) {
  if (!out) return E_POINTER;
  *out = a->kind;
  return S_OK;
}
Table<6> failedTable = Table<6>().at(3, &failedKind);

Table<13> navTable = Table<13>()
                         .at(3, &navUri)
                         .at(4, &navUserInitiated)
                         .at(5, &navRedirected)
                         .at(7, &navGetCancel)
                         .at(8, &navPutCancel)
                         .at(9, &navId)
                         .at(12, &navKind);

// The origin a document's address belongs to, as the runtime reports an initiating origin.
std::string originOf(const std::string& uri) {
  std::size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return uri.substr(0, uri.find(':') + 1);
  std::size_t end = uri.find_first_of("/?#", scheme + 3);
  return uri.substr(0, end);
}

// Addresses the view loads itself; anything else belongs to another program.
bool webScheme(const std::string& uri) {
  for (const char* s : {"http:", "https:", "file:", "about:"})
    if (_strnicmp(uri.c_str(), s, strlen(s)) == 0) return true;
  return false;
}

void completed(uint64_t id, BOOL success) {
  NavDoneArgs done{};
  done.vtbl = navDoneTable.get();
  done.name = "NavigationCompletedEventArgs";
  done.id = id;
  done.success = success;
  raise(evNavCompleted, &done);
}

// An address of another program from the page or one of its frames: the runtime asks the
// program (LaunchingExternalUriScheme) before its own dialog. True when the dialog would show.
bool launchExternal(const std::string& uri, const std::string& origin, bool userInitiated) {
  LaunchArgs a{};
  a.vtbl = launchTable.get();
  a.name = "LaunchingExternalUriSchemeEventArgs";
  a.uri = uri;
  a.origin = origin;
  a.userInitiated = userInitiated;
  raise(evLaunchingExternal, &a);
  if (!a.cancel) log("external dialog " + uri);
  return !a.cancel;
}

// A frame's navigation asks first (FrameNavigationStarting, the same arguments as the top
// document's). False when the program cancelled it.
bool frameNavigationStarting(const std::string& uri, bool userInitiated) {
  NavArgs a{};
  a.vtbl = navTable.get();
  a.name = "NavigationStartingEventArgs";
  a.uri = uri;
  a.userInitiated = userInitiated;
  a.id = ++lastNavigation;
  a.kind = 2;
  raise(evFrameNavStarting, &a);
  return !a.cancel;
}

struct NavOptions {
  bool userInitiated = false;
  int kind = 2;
  bool error = false, abort = false;
  std::string from;  // the initiating origin; empty: the current document's
};

// A navigation: starting events for the address and each redirect, then the commit.
bool navigateView(const std::vector<std::string>& chain, const NavOptions& o) {
  if (chain.empty()) return false;
  uint64_t id = ++lastNavigation;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    NavArgs a{};
    a.vtbl = navTable.get();
    a.name = "NavigationStartingEventArgs";
    a.uri = chain[i];
    a.redirected = i > 0;
    a.userInitiated = o.userInitiated;
    a.id = id;
    a.kind = o.kind;
    raise(evNavStarting, &a);
    if (a.cancel) return false;
  }
  if (!webScheme(chain.back())) {
    // The runtime documents Starting, LaunchingExternalUriScheme, then a failed Completed, and
    // never a commit for such an address. An old runtime has no such event: its dialog shows.
    if (oldRuntime) log("external dialog " + chain.back());
    else launchExternal(chain.back(), o.from.empty() ? originOf(source) : o.from, o.userInitiated);
    completed(id, FALSE);
    return false;
  }
  if (o.abort) {
    log("aborted " + chain.back());
    completed(id, FALSE);
    return false;
  }
  source = chain.back();
  log(std::string(o.error ? "error page " : "commit ") + source);
  ++documentNumber;
  NavDoneArgs loading{};
  loading.vtbl = contentLoadingTable.get();
  loading.name = "ContentLoadingEventArgs";
  loading.id = id;
  loading.errorPage = o.error;
  raise(evContentLoading, &loading);
  completed(id, !o.error);
  return !o.error;
}
bool navigateView(const std::vector<std::string>& chain, bool userInitiated) {
  NavOptions o;
  o.userInitiated = userInitiated;
  return navigateView(chain, o);
}
std::vector<std::pair<std::string, std::vector<std::string>>> redirects;

// ---- the web view ----------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE setGet(Obj* o, BOOL* v) {
  *v = TRUE;
  (void)o;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE putStatusBar(Obj*, BOOL v) {
  log("put_IsStatusBarEnabled " + std::to_string(v));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE putDevTools(Obj*, BOOL v) {
  log("put_AreDevToolsEnabled " + std::to_string(v));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE putZoomControl(Obj*, BOOL v) {
  log("put_IsZoomControlEnabled " + std::to_string(v));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getSettings(Obj*, Obj** out) {
  log("get_Settings");
  if (!out) return E_POINTER;
  InterlockedIncrement(&settings.refs);
  *out = &settings;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE getSource(Obj*, wchar_t** out) {
  if (!out) return E_POINTER;
  if (closed) return kClosed;
  *out = coString(source);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE navigate(Obj*, const wchar_t* uri) {
  if (!uri) return E_INVALIDARG;
  if (closed) {
    log("closed: Navigate " + utf8(uri));
    return kClosed;
  }
  log("Navigate " + utf8(uri));
  // Like the runtime, the navigation itself starts a little later, from the message loop.
  hostNavigations.push_back(utf8(uri));
  PostMessageW(control, WM_APP + 10, 0, 0);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE postString(Obj*, const wchar_t* text) {
  if (!text) return E_INVALIDARG;
  if (closed) {
    log("closed: PostWebMessageAsString " + utf8(text));
    return kClosed;
  }
  log("PostWebMessageAsString " + utf8(text));
  postedTexts.emplace_back(utf8(text), documentNumber);
  PostMessageW(control, WM_APP + 13, 0, 0);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE reloadView(Obj*) {
  if (closed) return kClosed;
  log("Reload");
  log("commit " + source);
  ++documentNumber;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE getTitle(Obj*, wchar_t** out) {
  if (!out) return E_POINTER;
  *out = coString(title);
  return S_OK;
}

template <int E>
HRESULT STDMETHODCALLTYPE addEvent(Obj*, void* handler, int64_t* token) {
  if (!token || !handler) {
    log(std::string("add_") + evNames[E] + " refused: no token");
    return E_POINTER;
  }
  *token = 1000 + E;
  reinterpret_cast<AddRefFn>(slotOf(handler, 1))(handler);
  handlers[E].push_back(handler);
  log(std::string("add_") + evNames[E]);
  return S_OK;
}

// ---- the controller --------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE putVisible(Obj*, BOOL v) {
  log("put_IsVisible " + std::to_string(v));
  if (viewWindow) ShowWindow(viewWindow, v ? SW_SHOWNA : SW_HIDE);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE putBounds(Obj*, RECT r) {
  log("put_Bounds " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
      std::to_string(r.bottom));
  if (viewWindow)
    SetWindowPos(viewWindow, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  return S_OK;
}
// ICoreWebView2Controller slot 12, MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON): 0 programmatic,
// 1 next, 2 previous.
HRESULT STDMETHODCALLTYPE moveFocus(Obj*, int reason) {
  log("MoveFocus " + std::to_string(reason));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE notifyMoved(Obj*) {
  log("NotifyParentWindowPositionChanged");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE closeController(Obj*) {
  log("Close");
  if (eventDepth) log("fault: Close inside an event handler");
  if (viewWindow) DestroyWindow(viewWindow);
  viewWindow = nullptr;
  return S_OK;
}
// ICoreWebView2Controller4::put_AllowExternalDrop, slot 37 (Controller 3..25, Controller2
// 26..27, Controller3 28..35, get_AllowExternalDrop 36).
HRESULT STDMETHODCALLTYPE putExternalDrop(Obj*, BOOL v) {
  log("put_AllowExternalDrop " + std::to_string(v));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE getCoreWebView2(Obj*, Obj** out) {
  log("get_CoreWebView2");
  if (!out) return E_POINTER;
  InterlockedIncrement(&webview.refs);
  *out = &webview;
  return S_OK;
}

LRESULT CALLBACK viewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN) log("view button down");
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(RGB(0x24, 0x2A, 0x38));
    FillRect(dc, &r, b);
    DeleteObject(b);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xE6, 0xE8, 0xEE));
    std::wstring t = L"web view stand-in: " + utf16(source);
    DrawTextW(dc, t.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

std::vector<std::string> words(const std::string& s);

// A "fail" script's result for the creation that `logPrefix` counts, or S_OK once its count of
// failures is used up.
HRESULT scriptedFailure(const std::string& mode, const std::string& logPrefix) {
  std::vector<std::string> w = words(mode);
  if (w.empty() || w[0] != "fail") return S_OK;
  if (w.size() < 3) return E_FAIL;
  HRESULT hr = HRESULT(std::stoul(w[1], nullptr, 16));
  return loggedCount(logPrefix) <= std::stoi(w[2]) ? hr : S_OK;
}

void finishController(const std::string& mode) {
  if (HRESULT hr = scriptedFailure(mode, "CreateCoreWebView2Controller "); hr != S_OK) {
    // The runtime leaves nothing of a controller it could not make.
    if (viewWindow) DestroyWindow(viewWindow);
    viewWindow = nullptr;
    log("controller failed " + hex(hr));
    return complete(controllerHandler, hr, nullptr);
  }
  if (mode == "null") return complete(controllerHandler, S_OK, nullptr);
  complete(controllerHandler, S_OK, &controller);
}

// The runtime reads these from the environment: the browser's arguments when the browser process
// starts (with the first controller), the background colour for each controller it makes.
void logRuntimeVariables(const std::string& when) {
  wchar_t buf[32768];
  for (const wchar_t* name : {L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"})
    log(when + " env " + utf8(name) + "=" + (GetEnvironmentVariableW(name, buf, 32768) ? utf8(buf) : "<unset>"));
}

HRESULT STDMETHODCALLTYPE createController(Obj*, HWND parent, void* handler) {
  log("CreateCoreWebView2Controller " + std::string(IsWindow(parent) ? "window" : "no-window"));
  logRuntimeVariables("controller");
  if (!handler) return E_POINTER;
  controllerHandler = handler;
  WNDCLASSW wc{};
  wc.lpfnWndProc = viewProc;
  wc.hInstance = self;
  wc.lpszClassName = L"BhStandInView";
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassW(&wc);
  viewWindow = CreateWindowExW(0, L"BhStandInView", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, self, nullptr);
  std::string mode = scriptValue("controller", "ok");
  if (mode == "never") return S_OK;
  if (mode == "hold") {
    heldController = true;
    return S_OK;
  }
  PostMessageW(control, WM_APP + 12, 0, 0);
  return S_OK;
}

Table<8> environmentTable = Table<8>().at(3, &createController);
Table<38> controllerTable = Table<38>()
                                .at(4, &putVisible)
                                .at(6, &putBounds)
                                .at(12, &moveFocus)
                                .at(23, &notifyMoved)
                                .at(24, &closeController)
                                .at(25, &getCoreWebView2)
                                .at(37, &putExternalDrop);
// ICoreWebView2_18::add_LaunchingExternalUriScheme is slot 117 (ICoreWebView2 through _17 take
// 3..116).
Table<120> webviewTable = Table<120>()
                             .at(3, &getSettings)
                             .at(4, &getSource)
                             .at(5, &navigate)
                             .at(7, &addEvent<evNavStarting>)
                             .at(9, &addEvent<evContentLoading>)
                             .at(15, &addEvent<evNavCompleted>)
                             .at(17, &addEvent<evFrameNavStarting>)
                             .at(23, &addEvent<evPermission>)
                             .at(25, &addEvent<evProcessFailed>)
                             .at(31, &reloadView)
                             .at(33, &postString)
                             .at(34, &addEvent<evMessage>)
                             .at(44, &addEvent<evNewWindow>)
                             .at(46, &addEvent<evTitle>)
                             .at(48, &getTitle)
                             .at(117, &addEvent<evLaunchingExternal>);
Table<24> settingsTable =
    Table<24>().at(9, &setGet).at(10, &putStatusBar).at(11, &setGet).at(12, &putDevTools).at(17, &setGet).at(18, &putZoomControl);

void finishEnvironment() {
  std::string mode = scriptValue("environment", "ok");
  if (HRESULT hr = scriptedFailure(mode, "CreateWebViewEnvironmentWithOptionsInternal "); hr != S_OK) {
    log("environment failed " + hex(hr));
    return complete(environmentHandler, hr, nullptr);
  }
  if (mode == "null") return complete(environmentHandler, S_OK, nullptr);
  complete(environmentHandler, S_OK, &environment);
}

// ---- the control window ----------------------------------------------------------------------

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

LRESULT command(const std::string& cmd) {
  log("> " + cmd);
  // A command is a sent message: it reaches this window inside an event handler only through a
  // message loop that handler runs.
  if (eventDepth) log("fault: message loop inside an event handler");
  std::string verb = cmd.substr(0, cmd.find(' '));
  std::string rest = cmd.size() > verb.size() ? cmd.substr(verb.size() + 1) : "";
  if (verb == "message" || verb == "nonstring") {
    MessageArgs a{};
    a.vtbl = messageTable.get();
    a.name = "WebMessageReceivedEventArgs";
    std::size_t sp = rest.find(' ');
    a.source = rest.substr(0, sp);
    a.text = sp == std::string::npos ? "" : rest.substr(sp + 1);
    a.isString = verb == "message";
    raise(evMessage, &a);
    return 1;
  }
  if (verb == "title") {
    title = rest;
    raise(evTitle, nullptr);
    return 1;
  }
  std::vector<std::string> args = words(rest);
  bool gesture = !args.empty() && args[0] == "gesture";
  if (gesture) args.erase(args.begin());
  if (verb == "newwindow") {
    NewWindowArgs a{};
    a.vtbl = newWindowTable.get();
    a.name = "NewWindowRequestedEventArgs";
    a.frameSource = source;
    for (bool more = true; more && !args.empty();) {
      const std::string& w = args[0];
      unsigned x = 0, y = 0;
      more = true;
      if (w.starts_with("frame=")) {
        a.frameSource = w.substr(6);
      } else if (w.starts_with("pos=") && std::sscanf(w.c_str() + 4, "%u,%u", &x, &y) == 2) {
        a.features.hasPosition = TRUE;
        a.features.left = x;
        a.features.top = y;
      } else if (w.starts_with("size=") && std::sscanf(w.c_str() + 5, "%u,%u", &x, &y) == 2) {
        a.features.hasSize = TRUE;
        a.features.width = x;
        a.features.height = y;
      } else {
        more = false;
      }
      if (more) args.erase(args.begin());
    }
    a.uri = args.empty() ? "" : args[0];
    a.userInitiated = gesture;
    raise(evNewWindow, &a);
    // Neither Handled nor NewWindow set: the runtime opens the content in a popup window of its
    // own ("CoreWebView2.NewWindowRequested Event", learn.microsoft.com).
    if (!a.handled && !a.newWindow) log("popup left to the runtime " + a.uri);
    return a.handled;
  }
  if (verb == "navigate") {
    NavOptions o;
    o.userInitiated = gesture;
    for (bool more = true; more && !args.empty();) {
      const std::string& w = args[0];
      more = true;
      if (w == "back" || w == "forward") o.kind = 1;
      else if (w == "reload") o.kind = 0;
      else if (w == "error") o.error = true;
      else if (w == "abort") o.abort = true;
      else if (w.starts_with("from=")) o.from = w.substr(5);
      else more = false;
      if (more) args.erase(args.begin());
    }
    return navigateView(args, o);
  }
  if (verb == "frame") {
    // A frame's own navigation never changes the top document; only another program's address
    // reaches the program, through the external-scheme event.
    if (args.size() < 2) return 0;
    if (!frameNavigationStarting(args[1], gesture)) return 0;
    if (webScheme(args[1])) {
      log("frame commit " + args[1]);
      return 1;
    }
    if (oldRuntime) {
      log("external dialog " + args[1]);
      return 1;
    }
    return launchExternal(args[1], originOf(args[0]), gesture) ? 1 : 0;
  }
  if (verb == "redirect") {
    if (args.size() >= 2) redirects.emplace_back(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    return 1;
  }
  if (verb == "race") {
    // "race <source> <text> <uri>": the page sent the text, then navigated; the navigation's
    // events come first.
    std::size_t a1 = rest.find(' '), a2 = rest.rfind(' ');
    if (a1 == std::string::npos || a2 <= a1) return 0;
    std::string from = rest.substr(0, a1), text = rest.substr(a1 + 1, a2 - a1 - 1), uri = rest.substr(a2 + 1);
    navigateView({uri}, true);
    MessageArgs m{};
    m.vtbl = messageTable.get();
    m.name = "WebMessageReceivedEventArgs";
    m.source = from;
    m.text = text;
    m.isString = true;
    raise(evMessage, &m);
    return 1;
  }
  if (verb == "permission") {
    PermissionArgs a{};
    a.vtbl = permissionTable.get();
    a.name = "PermissionRequestedEventArgs";
    std::size_t sp = rest.find(' ');
    a.kind = std::stoi(rest.substr(0, sp));
    a.uri = rest.substr(sp + 1);
    raise(evPermission, &a);
    return a.state;
  }
  if (verb == "fail") {
    FailedArgs a{};
    a.vtbl = failedTable.get();
    a.name = "ProcessFailedEventArgs";
    a.kind = std::stoi(rest);
    if (a.kind == 0) {
      closed = true;
      if (viewWindow) DestroyWindow(viewWindow);
      viewWindow = nullptr;
      log("browser process exited");
    }
    raise(evProcessFailed, &a);
    return 1;
  }
  if (verb == "offline") {
    offlineNavigations = std::atoi(rest.c_str());
    return 1;
  }
  if (verb == "release") {
    if (heldEnvironment) {
      heldEnvironment = false;
      complete(environmentHandler, S_OK, &environment);
    } else if (heldController) {
      heldController = false;
      complete(controllerHandler, S_OK, &controller);
    }
    return 1;
  }
  log("unknown command " + cmd);
  return 0;
}

LRESULT CALLBACK controlProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
      return command(std::string(static_cast<const char*>(cds->lpData), cds->cbData));
    }
    case WM_APP + 10:
      if (!hostNavigations.empty()) {
        std::string uri = hostNavigations.front();
        hostNavigations.pop_front();
        std::vector<std::string> chain{uri};
        for (auto& [from, hops] : redirects)
          if (from == uri) chain.insert(chain.end(), hops.begin(), hops.end());
        NavOptions o;
        o.userInitiated = true;  // the runtime counts the program's own navigations as the user's
        // No network: the runtime commits its own error page at the address.
        if (offlineNavigations > 0 && _strnicmp(uri.c_str(), "http", 4) == 0) {
          --offlineNavigations;
          o.error = true;
        }
        navigateView(chain, o);
      }
      return 0;
    case WM_APP + 11:
      finishEnvironment();
      return 0;
    case WM_APP + 13:
      if (!postedTexts.empty()) {
        auto [text, document] = postedTexts.front();
        postedTexts.pop_front();
        log((document == documentNumber ? "delivered " : "dropped ") + text);
      }
      return 0;
    case WM_APP + 12:
      finishController(scriptValue("controller", "ok"));
      return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// A program may bring up more than one window in its life (the tests do): each creation starts
// from a fresh runtime.
void makeObjects() {
  for (auto& list : handlers) list.clear();
  source = "about:blank";
  title.clear();
  hostNavigations.clear();
  offlineNavigations = 0;
  postedTexts.clear();
  redirects.clear();
  heldEnvironment = heldController = false;
  closed = false;
  environmentHandler = controllerHandler = nullptr;
  if (control) DestroyWindow(control);
  control = nullptr;
  viewWindow = nullptr;
  environment = {environmentTable.get(), "environment", 1};
  controller = {controllerTable.get(), "controller", 1};
  webview = {webviewTable.get(), "webview", 1};
  settings = {settingsTable.get(), "settings", 1};
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, const wchar_t* userDataFolder, void* options, void* handler) {
  windowThread = GetCurrentThreadId();
  makeObjects();
  oldRuntime = scriptValue("runtime", "current") == "old";
  wchar_t buf[32768];
  std::string bg = GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", buf, 32768) ? utf8(buf) : "<unset>";
  std::string args = GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", buf, 32768) ? utf8(buf) : "<unset>";
  log("CreateWebViewEnvironmentWithOptionsInternal " + std::to_string(checkRunningInstance) + " " +
      std::to_string(runtimeType) + " " + utf8(userDataFolder) + " " + (options ? "options" : "null"));
  log("env WEBVIEW2_DEFAULT_BACKGROUND_COLOR=" + bg);
  log("env WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=" + args);
  DWORD attr = userDataFolder ? GetFileAttributesW(userDataFolder) : INVALID_FILE_ATTRIBUTES;
  log(std::string("user-data folder ") + (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) ? "exists" : "missing"));
  if (!handler) return E_POINTER;
  if (scriptValue("entry", "ok") == "fail") return E_FAIL;
  environmentHandler = handler;

  WNDCLASSW wc{};
  wc.lpfnWndProc = controlProc;
  wc.hInstance = self;
  wc.lpszClassName = L"BhStandInControl";
  RegisterClassW(&wc);
  // Named by its folder, so each test finds its own program's stand-in.
  std::wstring name = folder.substr(0, folder.size() - 1);
  control = CreateWindowExW(0, L"BhStandInControl", name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr);

  std::string mode = scriptValue("environment", "ok");
  if (mode == "hold") heldEnvironment = true;
  else if (mode != "never") PostMessageW(control, WM_APP + 11, 0, 0);
  return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
    folder.assign(path, n);
    folder.resize(folder.find_last_of(L'\\') + 1);
    // Wine names a module loaded from a share "UNC\server\share\...".
    if (folder.starts_with(L"UNC\\")) folder.replace(0, 3, L"\\");
  }
  return TRUE;
}
