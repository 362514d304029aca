#include "host/com_win.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <objidl.h>


namespace bh {

namespace {

// The handler map and keep-alive list. The runtime may call a handler at any time until the
// process ends, so nothing here is ever freed (a process-lifetime cache).
struct Handlers {
  std::mutex lock;
  std::unordered_map<const comHandler*, HandlerFn> map;
  std::vector<std::unique_ptr<comHandler>> keep;
};
Handlers& handlers() {
  static Handlers* h = new Handlers;
  return *h;
}

// IAgileObject {94EA2B94-E9CC-49E0-C0FF-EE64CA8F5B90}: the handler may be called from any thread
// without marshalling, which holds (it never touches COM state of its own).
constexpr GUID kAgileObject = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

// Only what the object is. An object that claimed every interface would claim the marshalling
// ones too (IMarshal and its kin), and COM would then treat the handler as a proxy it can marshal.
HRESULT STDMETHODCALLTYPE queryInterface(comHandler* self, REFIID id, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kAgileObject) || IsEqualIID(id, self->iid)) {
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE addRef(comHandler*) { return 1; }
ULONG STDMETHODCALLTYPE release(comHandler*) { return 1; }
HRESULT STDMETHODCALLTYPE invoke(comHandler* self, uintptr_t first, uintptr_t second) {
  const HandlerFn* fn = nullptr;
  {
    std::lock_guard g(handlers().lock);
    auto it = handlers().map.find(self);
    if (it != handlers().map.end()) fn = &it->second;  // entries are never removed or moved
  }
  return fn ? static_cast<HRESULT>((*fn)(first, second)) : S_OK;
}

const void* const handlerTable[4] = {
    reinterpret_cast<const void*>(&queryInterface),
    reinterpret_cast<const void*>(&addRef),
    reinterpret_cast<const void*>(&release),
    reinterpret_cast<const void*>(&invoke),
};

}  // namespace

comHandler* newHandler(const GUID& iid, HandlerFn callback) {
  auto object = std::make_unique<comHandler>(comHandler{handlerTable, iid});
  comHandler* p = object.get();
  std::lock_guard g(handlers().lock);
  handlers().map.emplace(p, std::move(callback));
  handlers().keep.push_back(std::move(object));
  return p;
}

}  // namespace bh
