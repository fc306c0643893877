// Entry points of aeatfact.dll: the class object for COM and self-registration.

#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <exception>
#include <string>

#include "taxagency/class_factory.h"
#include "taxagency/class_id.h"
#include "taxagency/module.h"
#include "taxagency/registration.h"
#include "taxagency/replaceable_by_users.h"

using namespace kwz::taxagency;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetModuleHandle(instance);
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != kClsidAeatFactCtl) return CLASS_E_CLASSNOTAVAILABLE;
  return ClassFactory::Create(riid, object);
}

STDAPI DllCanUnloadNow() {
  return ModuleInUse() ? S_FALSE : S_OK;
}

// Registers for the current user, which needs no administrator rights. Where
// the library is out of ordinary users' reach (a per-machine install), it is
// also registered machine-wide when the process may write there, for COM
// runtimes that look classes up in the machine-wide entries only. A library an
// ordinary user could replace is never registered machine-wide: every process
// that created the class would run that user's code.
STDAPI DllRegisterServer() {
  try {
    const std::wstring path = ModulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    if (RegisterClassEntries(HKEY_CURRENT_USER, path) != ERROR_SUCCESS) {
      UnregisterClassEntries(HKEY_CURRENT_USER);
      return SELFREG_E_CLASS;
    }
    if (OrdinaryUsersCanReplace(path)) return S_OK;
    if (RegisterClassEntries(HKEY_LOCAL_MACHINE, path) != ERROR_SUCCESS) {
      UnregisterClassEntries(HKEY_LOCAL_MACHINE);  // no rights there: the per-user entries must do
    }
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// Removes both registrations; fails only when entries remain that this
// process may not remove (machine-wide ones without the rights).
STDAPI DllUnregisterServer() {
  try {
    const LONG user = UnregisterClassEntries(HKEY_CURRENT_USER);
    const LONG machine = UnregisterClassEntries(HKEY_LOCAL_MACHINE);
    return user == ERROR_SUCCESS && machine == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}
