/*
 * Wraps Win32 and COM resources so that each is freed once, when its owner goes out of scope. The
 * Scoped template holds one value and is move-only; each Traits struct tells it which value means
 * none and which call frees the value, and a using name gives each pairing its own type. Resources
 * that need more than one value to undo, such as a window's DC, a selection into a DC, VARIANTs,
 * EXCEPINFO strings or COM initialisation, get their own small classes that are neither copied nor
 * moved. ComPtr differs from the rest: it counts references, so it can be copied, which adds a
 * reference.
 */
#pragma once
// Scoped owners for Win32 handles and COM objects: one place, one pattern.
// A raw handle or pointer anywhere else is borrowed.

#include <windows.h>
#include <oleauto.h>
#include <objbase.h>
#include <wincrypt.h>
#include <ncrypt.h>
#include <bcrypt.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace kwz {

// Owns one handle-like value; Traits gives the empty value and the release.
template <typename Traits>
class Scoped {
 public:
  using Value = typename Traits::Value;
  Scoped() noexcept = default;
  // Takes ownership of v without checking it; an empty value makes a Scoped that frees nothing.
  explicit Scoped(Value v) noexcept : value_(v) {}
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Scoped(Scoped&& other) noexcept : value_(other.release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    // The self check keeps a self-move from releasing the value it holds; otherwise the old value
    // is freed and the other's is taken, leaving the other empty.
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Scoped() { reset(); }

  Value get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return !Traits::IsEmpty(value_); }
  // Hands the value to the caller, who must free it from then on, and leaves this owner empty so
  // its destructor does nothing.
  Value release() noexcept { return std::exchange(value_, Traits::Empty()); }
  void reset(Value v = Traits::Empty()) noexcept {
    // The held value is freed before v is stored, so an owner never keeps two values at once.
    if (!Traits::IsEmpty(value_)) Traits::Release(value_);
    value_ = v;
  }
  // For APIs that return the handle through an out-parameter.
  Value* put() noexcept {
    // Frees any value held before handing out the slot, so an API that writes a new handle there
    // does not leak the old one.
    reset();
    return &value_;
  }

 private:
  Value value_ = Traits::Empty();
};

struct FileHandleTraits {  // CreateFile: INVALID_HANDLE_VALUE means none
  using Value = HANDLE;
  static Value Empty() noexcept { return INVALID_HANDLE_VALUE; }
  // Counts both INVALID_HANDLE_VALUE and null as none, so a null handle from a failed call is
  // never passed to CloseHandle; a default-constructed ScopedFile tests false.
  static bool IsEmpty(Value v) noexcept { return v == INVALID_HANDLE_VALUE || v == nullptr; }
  static void Release(Value v) noexcept { CloseHandle(v); }
};
using ScopedFile = Scoped<FileHandleTraits>;

struct KernelHandleTraits {  // events, processes, threads: NULL means none
  using Value = HANDLE;
  static Value Empty() noexcept { return nullptr; }
  // Mirror of the file traits: null is the stored empty value, and INVALID_HANDLE_VALUE is also
  // never closed.
  static bool IsEmpty(Value v) noexcept { return v == nullptr || v == INVALID_HANDLE_VALUE; }
  static void Release(Value v) noexcept { CloseHandle(v); }
};
using ScopedHandle = Scoped<KernelHandleTraits>;

struct RegKeyTraits {
  using Value = HKEY;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { RegCloseKey(v); }
};
using ScopedRegKey = Scoped<RegKeyTraits>;

struct DropTraits {  // the handle of a WM_DROPFILES message
  using Value = HDROP;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  // DragFinish frees what the system allocated for the dropped-file message, so the handle must
  // not be used after this owner is gone.
  static void Release(Value v) noexcept { DragFinish(v); }
};
using ScopedDrop = Scoped<DropTraits>;

struct ModuleTraits {
  using Value = HMODULE;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { FreeLibrary(v); }
};
using ScopedLibrary = Scoped<ModuleTraits>;

struct GdiObjectTraits {
  using Value = HGDIOBJ;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  // DeleteObject needs the object to be selected into no DC; a ScopedSelect declared after this
  // owner is destroyed first, and so puts the old object back before the delete.
  static void Release(Value v) noexcept { DeleteObject(v); }
};
using ScopedGdiObject = Scoped<GdiObjectTraits>;

struct IconTraits {
  using Value = HICON;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { DestroyIcon(v); }
};
using ScopedIcon = Scoped<IconTraits>;

struct MemoryDcTraits {  // CreateCompatibleDC
  using Value = HDC;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { DeleteDC(v); }
};
using ScopedMemoryDc = Scoped<MemoryDcTraits>;

struct BstrTraits {
  using Value = BSTR;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { SysFreeString(v); }
};
using ScopedBstr = Scoped<BstrTraits>;

struct CoTaskMemTraits {
  using Value = void*;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { CoTaskMemFree(v); }
};
using ScopedCoTaskMem = Scoped<CoTaskMemTraits>;

// LocalAlloc'ed memory handed out by the system (CommandLineToArgvW,
// FormatMessage with FORMAT_MESSAGE_ALLOCATE_BUFFER).
struct LocalMemTraits {
  using Value = void*;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  // Fits the memory the system allocates for its own answers, such as the argv array from
  // CommandLineToArgvW.
  static void Release(Value v) noexcept { LocalFree(v); }
};
using ScopedLocalMem = Scoped<LocalMemTraits>;

// Certificate stores and contexts (crypt32).
struct CertStoreTraits {
  using Value = HCERTSTORE;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  // A flag of 0 closes the store without forcing its contexts closed, so certificate contexts
  // taken from it stay valid while their own owners hold them.
  static void Release(Value v) noexcept { CertCloseStore(v, 0); }
};
using ScopedCertStore = Scoped<CertStoreTraits>;

struct CertContextTraits {
  using Value = PCCERT_CONTEXT;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { CertFreeCertificateContext(v); }
};
using ScopedCertContext = Scoped<CertContextTraits>;

struct CrlContextTraits {
  using Value = PCCRL_CONTEXT;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { CertFreeCRLContext(v); }
};
using ScopedCrlContext = Scoped<CrlContextTraits>;

struct CertChainTraits {
  using Value = PCCERT_CHAIN_CONTEXT;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { CertFreeCertificateChain(v); }
};
using ScopedCertChain = Scoped<CertChainTraits>;

struct CertChainEngineTraits {
  using Value = HCERTCHAINENGINE;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { CertFreeCertificateChainEngine(v); }
};
using ScopedCertChainEngine = Scoped<CertChainEngineTraits>;

// CryptoAPI providers, keys and hashes (advapi32).
struct CryptProvTraits {
  using Value = HCRYPTPROV;
  // CryptoAPI handles are integers, so 0 stands for none rather than null.
  static Value Empty() noexcept { return 0; }
  static bool IsEmpty(Value v) noexcept { return v == 0; }
  static void Release(Value v) noexcept { CryptReleaseContext(v, 0); }
};
using ScopedCryptProv = Scoped<CryptProvTraits>;

struct CryptKeyTraits {
  using Value = HCRYPTKEY;
  static Value Empty() noexcept { return 0; }
  static bool IsEmpty(Value v) noexcept { return v == 0; }
  static void Release(Value v) noexcept { CryptDestroyKey(v); }
};
using ScopedCryptKey = Scoped<CryptKeyTraits>;

struct CryptHashTraits {
  using Value = HCRYPTHASH;
  static Value Empty() noexcept { return 0; }
  static bool IsEmpty(Value v) noexcept { return v == 0; }
  static void Release(Value v) noexcept { CryptDestroyHash(v); }
};
using ScopedCryptHash = Scoped<CryptHashTraits>;

// CNG key storage providers and their keys (ncrypt): both are NCRYPT handles.
struct NCryptHandleTraits {
  using Value = NCRYPT_HANDLE;
  // NCryptFreeObject frees both a provider and a key, so one traits struct serves both.
  static Value Empty() noexcept { return 0; }
  static bool IsEmpty(Value v) noexcept { return v == 0; }
  static void Release(Value v) noexcept { NCryptFreeObject(v); }
};
using ScopedNCryptHandle = Scoped<NCryptHandleTraits>;

// CNG primitives (bcrypt).
struct BCryptAlgTraits {
  using Value = BCRYPT_ALG_HANDLE;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { BCryptCloseAlgorithmProvider(v, 0); }
};
using ScopedBCryptAlg = Scoped<BCryptAlgTraits>;

struct BCryptKeyTraits {
  using Value = BCRYPT_KEY_HANDLE;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { BCryptDestroyKey(v); }
};
using ScopedBCryptKey = Scoped<BCryptKeyTraits>;

struct HookTraits {  // SetWindowsHookEx
  using Value = HHOOK;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { UnhookWindowsHookEx(v); }
};
using ScopedHook = Scoped<HookTraits>;

struct ImageListTraits {  // ImageList_Create (comctl32)
  using Value = HIMAGELIST;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { ImageList_Destroy(v); }
};
using ScopedImageList = Scoped<ImageListTraits>;

// GetDC / ReleaseDC pair.
class ScopedGetDC {
 public:
  // GetDC may return null; the destructor releases only a DC it actually got, and ReleaseDC needs
  // the same window, which is why hwnd_ is kept.
  explicit ScopedGetDC(HWND hwnd) noexcept : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ScopedGetDC(const ScopedGetDC&) = delete;
  ScopedGetDC& operator=(const ScopedGetDC&) = delete;
  ~ScopedGetDC() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  HDC get() const noexcept { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// SelectObject into a DC, restored on scope exit.
class ScopedSelect {
 public:
  // SelectObject returns what was selected before; the destructor selects it back, so the DC ends
  // as it began.
  ScopedSelect(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  ~ScopedSelect() { SelectObject(dc_, previous_); }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A VARIANT that is cleared on scope exit.
class ScopedVariant {
 public:
  // VariantInit sets VT_EMPTY, so VariantClear in the destructor is valid even when nothing was
  // ever stored.
  ScopedVariant() noexcept { VariantInit(&v_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ~ScopedVariant() { VariantClear(&v_); }
  VARIANT* get() noexcept { return &v_; }
  const VARIANT* get() const noexcept { return &v_; }

 private:
  VARIANT v_;
};

// A contiguous run of VARIANTs, as DISPPARAMS wants its arguments; each is
// cleared on scope exit.
class ScopedVariantArray {
 public:
  // Each VARIANT is set to VT_EMPTY before use, so the destructor can clear all count of them
  // whether or not a call filled them in.
  explicit ScopedVariantArray(size_t count) : v_(count) {
    for (VARIANT& v : v_) VariantInit(&v);
  }
  ScopedVariantArray(const ScopedVariantArray&) = delete;
  ScopedVariantArray& operator=(const ScopedVariantArray&) = delete;
  ~ScopedVariantArray() {
    for (VARIANT& v : v_) VariantClear(&v);
  }
  VARIANT* data() noexcept { return v_.data(); }
  VARIANT& operator[](size_t i) noexcept { return v_[i]; }
  size_t size() const noexcept { return v_.size(); }

 private:
  std::vector<VARIANT> v_;
};

// The EXCEPINFO of an IDispatch::Invoke call; frees its strings on scope exit.
class ScopedExcepInfo {
 public:
  // e_() zeroes every field; SysFreeString does nothing with a null string, so the destructor is
  // harmless when Invoke filled nothing in.
  ScopedExcepInfo() noexcept : e_() {}
  ScopedExcepInfo(const ScopedExcepInfo&) = delete;
  ScopedExcepInfo& operator=(const ScopedExcepInfo&) = delete;
  ~ScopedExcepInfo() {
    SysFreeString(e_.bstrSource);
    SysFreeString(e_.bstrDescription);
    SysFreeString(e_.bstrHelpFile);
  }
  EXCEPINFO* get() noexcept { return &e_; }
  const EXCEPINFO* operator->() const noexcept { return &e_; }
  // Runs the deferred fill-in the object may have left instead of the texts.
  void FillIn() noexcept {
    // The pointer is cleared after the call, so a second FillIn does nothing.
    if (e_.pfnDeferredFillIn) {
      e_.pfnDeferredFillIn(&e_);
      e_.pfnDeferredFillIn = nullptr;
    }
  }

 private:
  EXCEPINFO e_;
};

// COM initialisation for the current thread; uninitialises only when the
// initialisation succeeded (S_OK or S_FALSE).
class ScopedComInit {
 public:
  // Only S_OK and S_FALSE succeed; a thread already set to another model gets a failure code, and
  // then no CoUninitialize follows.
  explicit ScopedComInit(DWORD model = COINIT_APARTMENTTHREADED) noexcept
      : hr_(CoInitializeEx(nullptr, model)) {}
  ScopedComInit(const ScopedComInit&) = delete;
  ScopedComInit& operator=(const ScopedComInit&) = delete;
  ~ScopedComInit() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  HRESULT result() const noexcept { return hr_; }
  bool succeeded() const noexcept { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;
};

// Owning COM interface pointer.
template <typename T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  // Takes over a reference the caller already owns, so it does not call AddRef; passing a borrowed
  // pointer would release one reference too many.
  explicit ComPtr(T* p) noexcept : p_(p) {}  // takes over one reference
  ComPtr(const ComPtr& other) noexcept : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr& operator=(const ComPtr& other) noexcept {
    // Copy and swap: the copy adds the new reference first, and the temporary then releases the
    // old pointer, so self-assignment does no harm.
    ComPtr(other).swap(*this);
    return *this;
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).swap(*this);
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset() noexcept {
    // p_ is set to null before Release runs, so nothing reached from Release sees a pointer that
    // may already be gone.
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T** put() noexcept {
    // Releases what is held before exposing the slot, as for Scoped::put, so an out-parameter call
    // does not leak the earlier interface.
    reset();
    return &p_;
  }
  // Same slot as void**, the form that QueryInterface and CoCreateInstance take.
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
  void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

 private:
  T* p_ = nullptr;
};

}  // namespace kwz
