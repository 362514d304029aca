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

// The marshalling interfaces COM asks an in-process object for; answering them with the object
// itself would make COM treat the handler as a proxy it can marshal. The last one, the identity
// unmarshaller {0000001B-0000-0000-C000-000000000046}, has no name in the toolchain's headers.
bool refusedInterface(REFIID id) {
  static constexpr GUID kIdentityUnmarshal = {0x0000001B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  return IsEqualIID(id, __uuidof(IMarshal)) || IsEqualIID(id, __uuidof(IStdMarshalInfo)) ||
         IsEqualIID(id, __uuidof(IExternalConnection)) || IsEqualIID(id, kIdentityUnmarshal);
}

HRESULT STDMETHODCALLTYPE queryInterface(comHandler* self, REFIID id, void** out) {
  if (!out) return E_POINTER;
  if (refusedInterface(id)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = self;
  return S_OK;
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

comHandler* newHandler(HandlerFn callback) {
  auto object = std::make_unique<comHandler>(comHandler{handlerTable});
  comHandler* p = object.get();
  std::lock_guard g(handlers().lock);
  handlers().map.emplace(p, std::move(callback));
  handlers().keep.push_back(std::move(object));
  return p;
}

}  // namespace bh
