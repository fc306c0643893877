#pragma once
// The class object of AeatFactCtl, handed out by DllGetClassObject.

#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace kwz::taxagency {

class ClassFactory final : public IClassFactory {
 public:
  // Creates a class object and asks it for `riid`; *object is null on failure.
  static HRESULT Create(REFIID riid, void** object) noexcept;

  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  // IUnknown
  IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override;
  IFACEMETHODIMP_(ULONG) AddRef() override;
  IFACEMETHODIMP_(ULONG) Release() override;

  // IClassFactory: no aggregation (CLASS_E_NOAGGREGATION).
  IFACEMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  IFACEMETHODIMP LockServer(BOOL lock) override;

 private:
  ClassFactory() noexcept;  // one reference, owned by the creator
  ~ClassFactory();

  std::atomic<ULONG> references_{1};
};

}  // namespace kwz::taxagency
