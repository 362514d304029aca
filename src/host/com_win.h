#pragma once
// Calling the WebView2 runtime: its interfaces by vtable slot with typed signatures, the callback
// objects it calls back through, and the texts it hands over.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/raii_win.h"
#include "base/win.h"

#include <unknwn.h>

namespace bh {

// A vtable slot with its method's signature after the object pointer. The signature matters:
// the x64 convention passes a RECT by pointer to a copy and floats in XMM registers, which the
// compiler gets right only from a typed function pointer.
template <typename Sig>
struct Slot;
template <typename R, typename... A>
struct Slot<R(A...)> {
  int index;
};

// Calls slot `slot` of the object's vtable with the object first.
template <typename R, typename... A, typename... B>
R vcall(void* object, Slot<R(A...)> slot, B&&... args) {
  using Fn = R(STDMETHODCALLTYPE*)(void*, A...);
  auto fn = reinterpret_cast<Fn>((*static_cast<void***>(object))[slot.index]);
  return fn(object, std::forward<B>(args)...);
}

// Every add_* registration writes its token here; the program never removes a handler.
struct EventToken {
  int64_t value;
};

// The runtime's slots this program calls, in the published order of each interface.
namespace wv {
// CreateWebViewEnvironmentWithOptionsInternal of EmbeddedBrowserWebView.dll.
using CreateEnv = HRESULT(STDMETHODCALLTYPE*)(bool, int, PCWSTR, IUnknown*, IUnknown*);

// The handler interfaces this program implements, with their IIDs as the published WebView2.h
// declares them (MIDL_INTERFACE of each).
inline constexpr GUID environmentCompletedHandler{  // ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr GUID controllerCompletedHandler{  // ICoreWebView2CreateCoreWebView2ControllerCompletedHandler
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID navigationStartingHandler{  // ICoreWebView2NavigationStartingEventHandler
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr GUID contentLoadingHandler{  // ICoreWebView2ContentLoadingEventHandler
    0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
inline constexpr GUID navigationCompletedHandler{  // ICoreWebView2NavigationCompletedEventHandler
    0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
inline constexpr GUID permissionRequestedHandler{  // ICoreWebView2PermissionRequestedEventHandler
    0x15e1c6a3, 0xc72a, 0x4df3, {0x91, 0xd7, 0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd}};
inline constexpr GUID processFailedHandler{  // ICoreWebView2ProcessFailedEventHandler
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr GUID webMessageReceivedHandler{  // ICoreWebView2WebMessageReceivedEventHandler
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr GUID newWindowRequestedHandler{  // ICoreWebView2NewWindowRequestedEventHandler
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
inline constexpr GUID documentTitleChangedHandler{  // ICoreWebView2DocumentTitleChangedEventHandler
    0xf5f2b923, 0x953e, 0x4042, {0x9f, 0x95, 0xf3, 0xa1, 0x18, 0xe1, 0xaf, 0xd4}};
inline constexpr GUID launchingExternalUriSchemeHandler{  // ICoreWebView2LaunchingExternalUriSchemeEventHandler
    0x74f712e0, 0x8165, 0x43a9, {0xa1, 0x3f, 0x0c, 0xce, 0x59, 0x7e, 0x75, 0xdf}};

// An add_* slot, with the handler interface its handler object implements.
struct Event : Slot<HRESULT(IUnknown*, EventToken*)> {
  GUID handler;
};
using GetText = Slot<HRESULT(LPWSTR*)>;
// ICoreWebView2Environment
inline constexpr Slot<HRESULT(HWND, IUnknown*)> createController{3};
// ICoreWebView2Controller
inline constexpr Slot<HRESULT(BOOL)> putIsVisible{4};
inline constexpr Slot<HRESULT(RECT)> putBounds{6};
inline constexpr Slot<HRESULT(int)> moveFocus{12};
inline constexpr int kMoveFocusProgrammatic = 0;  // COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC
inline constexpr Slot<HRESULT()> notifyParentWindowPositionChanged{23};
inline constexpr Slot<HRESULT()> close{24};
inline constexpr Slot<HRESULT(IUnknown**)> getCoreWebView2{25};
// ICoreWebView2
inline constexpr Slot<HRESULT(IUnknown**)> getSettings{3};
inline constexpr GetText getSource{4};
inline constexpr Slot<HRESULT(LPCWSTR)> navigate{5};
inline constexpr Event addNavigationStarting{{7}, navigationStartingHandler};
inline constexpr Event addContentLoading{{9}, contentLoadingHandler};
inline constexpr Event addNavigationCompleted{{15}, navigationCompletedHandler};
inline constexpr Event addFrameNavigationStarting{{17}, navigationStartingHandler};
inline constexpr Event addPermissionRequested{{23}, permissionRequestedHandler};
inline constexpr Event addProcessFailed{{25}, processFailedHandler};
inline constexpr Slot<HRESULT()> reload{31};
inline constexpr Slot<HRESULT(LPCWSTR)> postWebMessageAsString{33};
inline constexpr Event addWebMessageReceived{{34}, webMessageReceivedHandler};
inline constexpr Event addNewWindowRequested{{44}, newWindowRequestedHandler};
inline constexpr Event addDocumentTitleChanged{{46}, documentTitleChangedHandler};
inline constexpr GetText getDocumentTitle{48};
// ICoreWebView2Settings
inline constexpr Slot<HRESULT(BOOL)> putIsStatusBarEnabled{10};
inline constexpr Slot<HRESULT(BOOL)> putAreDevToolsEnabled{12};
inline constexpr Slot<HRESULT(BOOL)> putIsZoomControlEnabled{18};
// ICoreWebView2WebMessageReceivedEventArgs
inline constexpr GetText messageSource{3};
inline constexpr GetText tryGetWebMessageAsString{5};
// ICoreWebView2NewWindowRequestedEventArgs
inline constexpr GetText newWindowUri{3};
inline constexpr Slot<HRESULT(BOOL)> putHandled{6};
inline constexpr Slot<HRESULT(BOOL*)> newWindowIsUserInitiated{8};
inline constexpr Slot<HRESULT(IUnknown**)> getWindowFeatures{10};
// ICoreWebView2WindowFeatures
inline constexpr Slot<HRESULT(BOOL*)> featuresHasPosition{3};
inline constexpr Slot<HRESULT(BOOL*)> featuresHasSize{4};
// ICoreWebView2PermissionRequestedEventArgs
inline constexpr GetText permissionUri{3};
inline constexpr Slot<HRESULT(int*)> getPermissionKind{4};
inline constexpr Slot<HRESULT(int)> putState{7};  // 1: allow
// ICoreWebView2ProcessFailedEventArgs
inline constexpr Slot<HRESULT(int*)> getProcessFailedKind{3};
// ICoreWebView2NavigationStartingEventArgs
inline constexpr GetText navigationUri{3};
inline constexpr Slot<HRESULT(BOOL*)> navigationIsUserInitiated{4};
inline constexpr Slot<HRESULT(BOOL*)> getIsRedirected{5};
inline constexpr Slot<HRESULT(BOOL)> putCancel{8};
inline constexpr Slot<HRESULT(UINT64*)> getNavigationId{9};
// ICoreWebView2ContentLoadingEventArgs
inline constexpr Slot<HRESULT(BOOL*)> contentLoadingIsErrorPage{3};
inline constexpr Slot<HRESULT(UINT64*)> contentLoadingNavigationId{4};
// Later interfaces, reached by QueryInterface on the object; each continues its predecessor's
// slots. ICoreWebView2NavigationStartingEventArgs3 (after args2's two):
inline constexpr GUID iidNavigationStartingArgs3{0xDDFFE494, 0x4942, 0x4BD2, {0xAB, 0x73, 0x35, 0xB8, 0xFF, 0x40, 0xE1, 0x9F}};
inline constexpr Slot<HRESULT(int*)> getNavigationKind{12};  // COREWEBVIEW2_NAVIGATION_KIND
// ICoreWebView2NewWindowRequestedEventArgs3 (args: 3..10, args2: get_Name 11).
inline constexpr GUID iidNewWindowArgs3{0x842BED3C, 0x6AD6, 0x4DD9, {0xB9, 0x38, 0x28, 0xC9, 0x66, 0x67, 0xAD, 0x66}};
inline constexpr Slot<HRESULT(IUnknown**)> getOriginalSourceFrameInfo{12};
// ICoreWebView2FrameInfo
inline constexpr GetText frameInfoSource{4};
// ICoreWebView2_18: ICoreWebView2 through ICoreWebView2_17 end at slot 116.
inline constexpr GUID iidWebView18{0x7A626017, 0x28BE, 0x49B2, {0xB8, 0x65, 0x3B, 0xA2, 0xB3, 0x52, 0x2D, 0x90}};
inline constexpr Event addLaunchingExternalUriScheme{{117}, launchingExternalUriSchemeHandler};
// ICoreWebView2LaunchingExternalUriSchemeEventArgs
inline constexpr GetText launchingUri{3};
inline constexpr GetText launchingInitiatingOrigin{4};
inline constexpr Slot<HRESULT(BOOL*)> launchingIsUserInitiated{5};
inline constexpr Slot<HRESULT(BOOL)> launchingPutCancel{7};
// ICoreWebView2Controller4: Controller 3..25, Controller2 26..27, Controller3 28..35.
inline constexpr GUID iidController4{0x97D418D5, 0xA426, 0x4E49, {0xA1, 0x51, 0xE1, 0xA1, 0x0F, 0x32, 0x7D, 0x9E}};
inline constexpr Slot<HRESULT(BOOL)> putAllowExternalDrop{37};
}  // namespace wv

// The object's interface `iid`, when it has it (a runtime older than that interface has not).
inline com_ptr<IUnknown> queryInterface(IUnknown* object, const GUID& iid) {
  com_ptr<IUnknown> out;
  if (object) object->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
  return out;
}

// A callback object the runtime can call: completion handlers get (result, object), event
// handlers (sender, arguments). It implements the one handler interface `iid`, and answers
// QueryInterface for that, IUnknown and IAgileObject only. Made objects live until the process
// ends.
struct comHandler {
  const void* vtbl;
  GUID iid;
};
using HandlerFn = std::function<uintptr_t(uintptr_t first, uintptr_t second)>;
comHandler* newHandler(const GUID& iid, HandlerFn callback);

// A completion handler's result code: only the low 32 bits of its register are defined.
inline HRESULT resultOf(uintptr_t word) { return static_cast<HRESULT>(static_cast<uint32_t>(word)); }

// Calls a getter slot for a text and takes it; empty when the call fails.
inline std::string getText(void* object, wv::GetText slot) {
  unique_cotaskmem_string text;
  HRESULT hr = vcall(object, slot, text.put());
  return hr == S_OK ? wstr(text.get()) : std::string();
}

}  // namespace bh
