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
using Event = Slot<HRESULT(IUnknown*, EventToken*)>;
using GetText = Slot<HRESULT(LPWSTR*)>;
// ICoreWebView2Environment
inline constexpr Slot<HRESULT(HWND, IUnknown*)> createController{3};
// ICoreWebView2Controller
inline constexpr Slot<HRESULT(BOOL)> putIsVisible{4};
inline constexpr Slot<HRESULT(RECT)> putBounds{6};
inline constexpr Slot<HRESULT(int)> moveFocus{12};  // 0: programmatic
inline constexpr Slot<HRESULT()> notifyParentWindowPositionChanged{23};
inline constexpr Slot<HRESULT()> close{24};
inline constexpr Slot<HRESULT(IUnknown**)> getCoreWebView2{25};
// ICoreWebView2
inline constexpr Slot<HRESULT(IUnknown**)> getSettings{3};
inline constexpr GetText getSource{4};
inline constexpr Slot<HRESULT(LPCWSTR)> navigate{5};
inline constexpr Event addNavigationStarting{7};
inline constexpr Event addContentLoading{9};
inline constexpr Event addNavigationCompleted{15};
inline constexpr Event addPermissionRequested{23};
inline constexpr Event addProcessFailed{25};
inline constexpr Slot<HRESULT()> reload{31};
inline constexpr Slot<HRESULT(LPCWSTR)> postWebMessageAsString{33};
inline constexpr Event addWebMessageReceived{34};
inline constexpr Event addNewWindowRequested{44};
inline constexpr Event addDocumentTitleChanged{46};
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
inline constexpr Event addLaunchingExternalUriScheme{117};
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
// handlers (sender, arguments). Made objects live until the process ends.
struct comHandler {
  const void* vtbl;
};
using HandlerFn = std::function<uintptr_t(uintptr_t first, uintptr_t second)>;
comHandler* newHandler(HandlerFn callback);

// A completion handler's result code: only the low 32 bits of its register are defined.
inline HRESULT resultOf(uintptr_t word) { return static_cast<HRESULT>(static_cast<uint32_t>(word)); }

// Calls a getter slot for a text and takes it; empty when the call fails.
inline std::string getText(void* object, wv::GetText slot) {
  unique_cotaskmem_string text;
  HRESULT hr = vcall(object, slot, text.put());
  return hr == S_OK ? wstr(text.get()) : std::string();
}

}  // namespace bh
