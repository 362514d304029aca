// The runtime-calling helpers inside the test process: callback objects as COM sees them, typed
// slot calls, texts across the UTF-16 boundary, DPI fallbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "host/com_win.h"
#include "host/dpi_win.h"

namespace bh {
namespace {

TEST(ComHandler, AnswersComAndReachesItsCallback) {
  uintptr_t seenFirst = 0, seenSecond = 0;
  comHandler* h = newHandler(wv::processFailedHandler, [&](uintptr_t a, uintptr_t b) -> uintptr_t {
    seenFirst = a;
    seenSecond = b;
    return 0x1234;
  });
  auto* unknown = reinterpret_cast<IUnknown*>(h);
  // What it is: IUnknown, IAgileObject and the one handler interface it implements.
  const GUID agile{0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};
  for (const GUID& id : {IID_IUnknown, agile, wv::processFailedHandler}) {
    void* out = nullptr;
    EXPECT_EQ(unknown->QueryInterface(id, &out), S_OK);
    EXPECT_EQ(out, h);
  }
  // Nothing else: not the marshalling interfaces, so COM never treats the object as a proxy, and
  // not another handler interface, which it does not implement.
  const GUID marshal{0x00000003, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  const GUID stdMarshalInfo{0x00000018, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  const GUID externalConnection{0x00000019, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  const GUID identityUnmarshal{0x0000001B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  for (const GUID& id : {marshal, stdMarshalInfo, externalConnection, identityUnmarshal, wv::navigationStartingHandler,
                         wv::environmentCompletedHandler}) {
    void* out = h;
    EXPECT_EQ(unknown->QueryInterface(id, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(unknown->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(unknown->AddRef(), 1u);
  EXPECT_EQ(unknown->Release(), 1u);
  using Invoke = HRESULT(STDMETHODCALLTYPE*)(void*, uintptr_t, uintptr_t);
  auto invoke = reinterpret_cast<Invoke>((*reinterpret_cast<void***>(h))[3]);
  EXPECT_EQ(invoke(h, 7, 9), 0x1234);
  EXPECT_EQ(seenFirst, 7u);
  EXPECT_EQ(seenSecond, 9u);
  // A result code arrives in a register whose upper half is not defined.
  EXPECT_EQ(resultOf(0xBAD0C0DE00000000ull), S_OK);
  EXPECT_EQ(resultOf(0xFFFFFFFF80004005ull), E_FAIL);
}

// An object laid out like a runtime interface, with slots that take what the real ones take.
struct Probe {
  void** vtbl;
  RECT bounds{};
  float zoom = 0;
  BOOL flag = 0;
};
HRESULT STDMETHODCALLTYPE probeBounds(Probe* p, RECT r) {
  p->bounds = r;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE probeZoom(Probe* p, float z) {
  p->zoom = z;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE probeFlag(Probe* p, BOOL v) {
  p->flag = v;
  return S_FALSE;
}

TEST(Vcall, PassesTypedArgumentsBySlot) {
  void* table[9] = {};
  table[6] = reinterpret_cast<void*>(&probeBounds);
  table[8] = reinterpret_cast<void*>(&probeZoom);
  table[4] = reinterpret_cast<void*>(&probeFlag);
  Probe p{table};
  EXPECT_EQ(vcall(&p, wv::putBounds, RECT{5, 6, 1275, 815}), S_OK);
  EXPECT_EQ(p.bounds.left, 5);
  EXPECT_EQ(p.bounds.top, 6);
  EXPECT_EQ(p.bounds.right, 1275);
  EXPECT_EQ(p.bounds.bottom, 815);
  EXPECT_EQ(vcall(&p, Slot<HRESULT(float)>{8}, 1.25f), S_OK);
  EXPECT_FLOAT_EQ(p.zoom, 1.25f);
  EXPECT_EQ(vcall(&p, wv::putIsVisible, TRUE), S_FALSE);
  EXPECT_EQ(p.flag, TRUE);
}

TEST(Texts, CrossTheUtf16Boundary) {
  EXPECT_EQ(u16("Gr\xC3\xBC\xC3\x9F" "e").value(), L"Gr\u00FC\u00DFe");
  EXPECT_FALSE(u16(std::string("a\0b", 3)));
  EXPECT_EQ(static_cast<const wchar_t*>(u16p(std::string("a\0b", 3))), nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(u16p("max:1")), L"max:1");
  EXPECT_EQ(wstr(nullptr), "");
  const wchar_t lone[] = {L'a', 0xD800, L'b', 0};
  EXPECT_EQ(wstr(lone), "a\xEF\xBF\xBD" "b");
  unique_cotaskmem_string owned(static_cast<wchar_t*>(CoTaskMemAlloc(4 * sizeof(wchar_t))));
  wcscpy(owned.get(), L"abc");
  EXPECT_EQ(wstr(owned.get()), "abc");
}

TEST(Dpi, WindowsAndMetrics) {
  HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  int d = dpi(w);
  EXPECT_GE(d, 96);
  EXPECT_EQ(scale(w, 940), 940 * d / 96);
  EXPECT_EQ(metric(SM_CXPADDEDBORDER, d), GetSystemMetricsForDpi(SM_CXPADDEDBORDER, d));
  EXPECT_EQ(dpi(nullptr), 96);  // no window: the fixed fallback
  DestroyWindow(w);
}

}  // namespace
}  // namespace bh
