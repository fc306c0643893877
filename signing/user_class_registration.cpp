/*
 * Creates a COM object from the user's own class registration without COM's class lookup. It reads
 * the ProgID's CLSID and the library path from HKCU\Software\Classes, loads the library, and
 * creates the object through its DllGetClassObject factory. The loaded library goes to the caller,
 * whose UserClassServer unloads it only when DllCanUnloadNow allows.
 */
#include "signing/user_class_registration.h"

#include <objbase.h>
#include <shlwapi.h>

#include <utility>
#include <vector>

#include "runtime/scoped_win.h"

namespace kwz::signing {

namespace {

// A subkey path of HKEY_CURRENT_USER, to which ProgID and CLSID subkeys are appended.
const std::wstring kUserClasses = L"Software\\Classes\\";

// A string value of the user's classes; empty when absent or not a string.
std::wstring ReadUserClassString(const std::wstring& key) {
  // The first call only asks for the value's size in bytes.
  DWORD bytes = 0;
  const DWORD types = RRF_RT_REG_SZ;  // an expandable string comes expanded
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, types, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
    return {};
  }
  // One extra zero-filled wchar_t keeps the text terminated.
  std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, types, nullptr, text.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  // Built up to the first null, so trailing nulls are dropped.
  return std::wstring(text.data());
}

}  // namespace

// Runs only for a library that was handed over.
UserClassServer::~UserClassServer() {
  // An empty server, default-built or moved from, does nothing.
  if (!library_) return;
  using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
  // A library without DllCanUnloadNow is kept loaded, like one that answers anything but S_OK.
  const auto canUnloadNow =
      reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(GetProcAddress(library_.get(), "DllCanUnloadNow")));
  // Objects or locks still alive: their code must stay.
  if (!canUnloadNow || canUnloadNow() != S_OK) (void)library_.release();
}

HRESULT CreateFromUserClasses(const std::wstring& progId, REFIID iid, void** object, ScopedLibrary& library) {
  // Cleared first, so the caller sees null on every failure path.
  if (!object) return E_POINTER;
  *object = nullptr;
  const std::wstring clsidText = ReadUserClassString(kUserClasses + progId + L"\\CLSID");
  CLSID clsid{};
  // A missing CLSID and a malformed one both read as not registered.
  if (clsidText.empty() || FAILED(CLSIDFromString(clsidText.c_str(), &clsid))) return REGDB_E_CLASSNOTREG;
  // The CLSID text is used exactly as stored to find the CLSID key.
  const std::wstring libraryPath = ReadUserClassString(kUserClasses + L"CLSID\\" + clsidText + L"\\InprocServer32");
  // A relative library path is reported as not registered rather than loaded.
  if (libraryPath.empty() || PathIsRelativeW(libraryPath.c_str())) return REGDB_E_CLASSNOTREG;

  // With a full path, LOAD_WITH_ALTERED_SEARCH_PATH starts the search for the library's
  // dependencies in its own folder.
  ScopedLibrary module(LoadLibraryExW(libraryPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  // On this and every later early return, module's destructor unloads the library again.
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const auto getClassObject =
      reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module.get(), "DllGetClassObject")));
  if (!getClassObject) return CO_E_ERRORINDLL;
  ComPtr<IClassFactory> factory;
  HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.put_void());
  if (FAILED(hr)) return hr;
  // A success that still gives no factory is treated as a missing interface.
  if (!factory) return E_NOINTERFACE;
  hr = factory->CreateInstance(nullptr, iid, object);
  // The factory is released while the library is still loaded, whether or not creation succeeded.
  factory.reset();
  if (FAILED(hr)) return hr;
  // The library is handed over only on success; otherwise it is unloaded on return.
  library = std::move(module);
  return S_OK;
}

}  // namespace kwz::signing
