#pragma once
// Owning holders for Win32 handles and COM pointers, so every way out releases them.
#include <utility>

#include "base/win.h"

namespace bh {

// unique_any: one move-only owner per handle kind. "None" is null, or INVALID_HANDLE_VALUE (-1)
// for the kinds whose functions report failure that way (CreateFile, FindFirstFile, snapshots).
template <typename T, auto Close, bool MinusOneIsNone = false>
class unique_any {
  static T none() {
    if constexpr (MinusOneIsNone) return reinterpret_cast<T>(static_cast<intptr_t>(-1));
    else return T{};
  }

 public:
  unique_any() = default;
  explicit unique_any(T h) : h_(h) {}
  unique_any(unique_any&& o) noexcept : h_(std::exchange(o.h_, none())) {}
  unique_any& operator=(unique_any&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, none()));
    return *this;
  }
  unique_any(const unique_any&) = delete;
  unique_any& operator=(const unique_any&) = delete;
  ~unique_any() { reset(); }

  T get() const { return h_; }
  explicit operator bool() const { return h_ != none(); }
  T release() { return std::exchange(h_, none()); }
  void reset(T h = none()) {
    if (h_ != none()) Close(h_);
    h_ = h;
  }
  // For out-parameters: releases the current handle and hands out its slot.
  T* put() {
    reset();
    return &h_;
  }

 private:
  T h_ = none();
};

inline void closeHandle(HANDLE h) { ::CloseHandle(h); }
inline void closeKey(HKEY h) { ::RegCloseKey(h); }
inline void destroyWindow(HWND h) { ::DestroyWindow(h); }
inline void destroyIcon(HICON h) { ::DestroyIcon(h); }
inline void deleteObject(HGDIOBJ h) { ::DeleteObject(h); }
inline void deleteDC(HDC h) { ::DeleteDC(h); }
inline void freeLibrary(HMODULE h) { ::FreeLibrary(h); }
inline void localFree(HLOCAL h) { ::LocalFree(h); }
inline void destroyMenu(HMENU h) { ::DestroyMenu(h); }
inline void findClose(HANDLE h) { ::FindClose(h); }
inline void coTaskMemFree(wchar_t* p) { ::CoTaskMemFree(p); }

using unique_handle = unique_any<HANDLE, closeHandle>;  // null means none (processes, threads, mutexes)
using unique_file = unique_any<HANDLE, closeHandle, true>;  // CreateFile, snapshots
using unique_hkey = unique_any<HKEY, closeKey>;
using unique_hwnd = unique_any<HWND, destroyWindow>;
using unique_hicon = unique_any<HICON, destroyIcon>;
using unique_hgdiobj = unique_any<HGDIOBJ, deleteObject>;
using unique_hdc = unique_any<HDC, deleteDC>;
using unique_hmodule = unique_any<HMODULE, freeLibrary>;
using unique_hlocal = unique_any<HLOCAL, localFree>;
using unique_hmenu = unique_any<HMENU, destroyMenu>;
using unique_find = unique_any<HANDLE, findClose, true>;  // FindFirstFile
// A text the system or the WebView2 runtime allocated for the caller.
using unique_cotaskmem_string = unique_any<wchar_t*, coTaskMemFree>;

// An object selected into a DC, and the one it replaced put back on every way out: a DC must not
// be deleted, nor its object, while the object is selected into it.
class unique_select {
 public:
  unique_select() = default;
  unique_select(HDC dc, HGDIOBJ object) : dc_(dc), previous_(dc && object ? ::SelectObject(dc, object) : nullptr) {}
  unique_select(unique_select&& o) noexcept
      : dc_(std::exchange(o.dc_, nullptr)), previous_(std::exchange(o.previous_, nullptr)) {}
  unique_select& operator=(unique_select&& o) noexcept {
    if (this != &o) {
      reset();
      dc_ = std::exchange(o.dc_, nullptr);
      previous_ = std::exchange(o.previous_, nullptr);
    }
    return *this;
  }
  unique_select(const unique_select&) = delete;
  unique_select& operator=(const unique_select&) = delete;
  ~unique_select() { reset(); }
  explicit operator bool() const { return previous_ != nullptr; }
  void reset() {
    if (dc_ && previous_) ::SelectObject(dc_, previous_);
    dc_ = nullptr;
    previous_ = nullptr;
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;  // null: the selection failed, nothing to put back
};

// The screen's DC (GetDC of no window), released on every way out.
class unique_screen_dc {
 public:
  unique_screen_dc() : dc_(::GetDC(nullptr)) {}
  ~unique_screen_dc() {
    if (dc_) ::ReleaseDC(nullptr, dc_);
  }
  unique_screen_dc(const unique_screen_dc&) = delete;
  unique_screen_dc& operator=(const unique_screen_dc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// The two handles CreateProcess hands back, closed together on every way out (as WIL's holder of
// the same name): CreateProcess writes straight into put().
struct unique_process_information : PROCESS_INFORMATION {
  unique_process_information() : PROCESS_INFORMATION{} {}
  unique_process_information(unique_process_information&& o) noexcept : PROCESS_INFORMATION(o) {
    static_cast<PROCESS_INFORMATION&>(o) = {};
  }
  unique_process_information& operator=(unique_process_information&& o) noexcept {
    if (this != &o) {
      reset();
      static_cast<PROCESS_INFORMATION&>(*this) = o;
      static_cast<PROCESS_INFORMATION&>(o) = {};
    }
    return *this;
  }
  unique_process_information(const unique_process_information&) = delete;
  unique_process_information& operator=(const unique_process_information&) = delete;
  ~unique_process_information() { reset(); }

  PROCESS_INFORMATION* put() {
    reset();
    return this;
  }
  void reset() {
    if (hThread) ::CloseHandle(hThread);
    if (hProcess) ::CloseHandle(hProcess);
    static_cast<PROCESS_INFORMATION&>(*this) = {};
  }
};

// com_ptr: owns one reference of a COM interface; put() releases the old pointer first. Each way
// in says what it does with the reference: attach takes over the caller's, copy adds its own.
template <typename T>
class com_ptr {
 public:
  com_ptr() = default;
  // Takes over a reference the caller owns (a creating call's result).
  static com_ptr attach(T* p) {
    com_ptr c;
    c.p_ = p;
    return c;
  }
  // Adds a reference of its own to a pointer the caller only borrows (a callback's argument).
  static com_ptr copy(T* p) {
    if (p) p->AddRef();
    return attach(p);
  }
  com_ptr(com_ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  com_ptr& operator=(com_ptr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  com_ptr(const com_ptr&) = delete;
  com_ptr& operator=(const com_ptr&) = delete;
  ~com_ptr() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** put() {
    reset();
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};

// Runs a function on scope exit unless released.
template <typename F>
class scope_exit {
 public:
  explicit scope_exit(F f) : f_(std::move(f)) {}
  ~scope_exit() {
    if (armed_) f_();
  }
  void release() { armed_ = false; }
  scope_exit(const scope_exit&) = delete;
  scope_exit& operator=(const scope_exit&) = delete;

 private:
  F f_;
  bool armed_ = true;
};

// One COM initialisation per thread: S_FALSE still needs its uninitialise, RPC_E_CHANGED_MODE must not.
class com_init {
 public:
  explicit com_init(DWORD model) : hr_(::CoInitializeEx(nullptr, model)) {}
  ~com_init() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  HRESULT result() const { return hr_; }
  com_init(const com_init&) = delete;
  com_init& operator=(const com_init&) = delete;

 private:
  HRESULT hr_;
};

}  // namespace bh
