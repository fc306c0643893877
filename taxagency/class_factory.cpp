/*
 * The class object that DllGetClassObject hands out. Each CreateInstance makes a new AeatFactCtl
 * without aggregation, and both the factory's own lifetime and LockServer hold the module lock
 * that keeps DllCanUnloadNow answering S_FALSE.
 */
#include "taxagency/class_factory.h"

#include <shlwapi.h>

#include <new>

#include "runtime/scoped_win.h"
#include "taxagency/aeat_fact_ctl.h"
#include "taxagency/module.h"

namespace kwz::taxagency {

HRESULT ClassFactory::Create(REFIID riid, void** object) noexcept {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<ClassFactory> factory(new (std::nothrow) ClassFactory());
  if (!factory) return E_OUTOFMEMORY;
  return factory->QueryInterface(riid, object);
}

ClassFactory::ClassFactory() noexcept {
  LockModule();
}

ClassFactory::~ClassFactory() {
  UnlockModule();
}

IFACEMETHODIMP ClassFactory::QueryInterface(REFIID riid, void** object) {
  static const QITAB kInterfaces[] = {
      QITABENT(ClassFactory, IClassFactory),
      {nullptr, 0},
  };
  return QISearch(this, kInterfaces, riid, object);
}

IFACEMETHODIMP_(ULONG) ClassFactory::AddRef() {
  return ++references_;
}

IFACEMETHODIMP_(ULONG) ClassFactory::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

IFACEMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An outer unknown means aggregation was asked for, which is refused with *object left null.
  if (outer) return CLASS_E_NOAGGREGATION;
  return AeatFactCtl::Create(riid, object);
}

IFACEMETHODIMP ClassFactory::LockServer(BOOL lock) {
  // Each LockServer(TRUE) needs a matching LockServer(FALSE), since both act on the same module
  // count as live objects.
  if (lock) {
    LockModule();
  } else {
    UnlockModule();
  }
  return S_OK;
}

}  // namespace kwz::taxagency
