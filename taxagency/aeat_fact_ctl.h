#pragma once
// The automation object "AEATFACT.AeatFactCtl": an IDispatch with the two
// late-bound methods FIRMA(source, CIF/NIF, destination) and
// VERIFICA(signed file, destination), each answering the engine's result text
// as a BSTR. No type library: names are resolved by GetIDsOfNames alone.
// IAeatFactProgress gives the calls progress messages and a cancel flag.

#include <windows.h>
#include <oleauto.h>

#include <atomic>

#include "taxagency/aeat_fact_progress.h"
#include "taxagency/progress_settings.h"

namespace kwz::taxagency {

class AeatFactCtl final : public IDispatch, public IAeatFactProgress {
 public:
  // Creates an object and asks it for `riid`; *object is null on failure.
  static HRESULT Create(REFIID riid, void** object) noexcept;

  AeatFactCtl(const AeatFactCtl&) = delete;
  AeatFactCtl& operator=(const AeatFactCtl&) = delete;

  // IUnknown
  IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override;
  IFACEMETHODIMP_(ULONG) AddRef() override;
  IFACEMETHODIMP_(ULONG) Release() override;

  // IDispatch
  IFACEMETHODIMP GetTypeInfoCount(UINT* count) override;
  IFACEMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  IFACEMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* error, UINT* badArgument) override;

  // IAeatFactProgress
  IFACEMETHODIMP SetProgressWindow(HWND window, UINT message) override;
  IFACEMETHODIMP SetCancelFlag(const volatile LONG* flag) override;

 private:
  AeatFactCtl() noexcept;  // one reference, owned by the creator
  ~AeatFactCtl();

  std::atomic<ULONG> references_{1};
  ProgressSettings progress_;
};

}  // namespace kwz::taxagency
