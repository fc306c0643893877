#pragma once
// aeatfact.dll as the tests see it: loaded from the test program's own folder
// (bin/, where the build puts it), with its entry points at hand.

#include <windows.h>
#include <objbase.h>

#include <string>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"

namespace kwz::testing {

class AeatfactLibrary {
 public:
  AeatfactLibrary() : module_(LoadLibraryW(Path().c_str())) {}

  static std::wstring Path() {
    return FolderOf(ModuleFileNameW()) + L"\\aeatfact.dll";
  }

  bool Loaded() const { return static_cast<bool>(module_); }
  HRESULT Register() const { return Entry<HRESULT(STDAPICALLTYPE*)()>("DllRegisterServer")(); }
  HRESULT Unregister() const { return Entry<HRESULT(STDAPICALLTYPE*)()>("DllUnregisterServer")(); }
  HRESULT CanUnloadNow() const { return Entry<HRESULT(STDAPICALLTYPE*)()>("DllCanUnloadNow")(); }
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object) const {
    return Entry<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>("DllGetClassObject")(clsid, riid, object);
  }

 private:
  template <typename F>
  F Entry(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_.get(), name)));
  }

  ScopedLibrary module_;
};

}  // namespace kwz::testing
