#pragma once
// The automation object "AEATFACT.AeatFactCtl": an IDispatch with the two
// late-bound methods FIRMA(source, CIF/NIF, destination) and
// VERIFICA(signed file, destination), each answering the engine's result text
// as a BSTR. No type library: names are resolved by GetIDsOfNames alone.
// IAeatFactProgress gives the calls progress messages and a cancel flag.
// IAeatFactTimeStamp names an authority whose tokens its signatures get.
// Batches go through IAeatFactBatch (aeat_fact_batch.h), whose calls share
// what the object keeps between them; FIRMA and VERIFICA keep nothing.

#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <memory>
#include <vector>

#include "taxagency/aeat_fact_batch.h"
#include "taxagency/aeat_fact_progress.h"
#include "taxagency/aeat_fact_time_stamp.h"
#include "taxagency/engine/signer_details.h"
#include "taxagency/progress_settings.h"

namespace kwz::taxagency {

class OperationSession;

class AeatFactCtl final : public IDispatch, public IAeatFactProgress, public IAeatFactBatch, public IAeatFactTimeStamp {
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

  // IAeatFactBatch
  IFACEMETHODIMP Sign(BSTR source, BSTR cifNif, BSTR destination, IAeatFactBatchProgress* progress,
                      BSTR* answer) override;
  IFACEMETHODIMP Verify(BSTR signedFile, BSTR destination, BSTR expectedCifNif, IAeatFactBatchProgress* progress,
                        BSTR* answer) override;
  IFACEMETHODIMP GetSignerCount(ULONG* count) override;
  IFACEMETHODIMP GetSignerField(ULONG index, ULONG field, BSTR* value) override;
  // IAeatFactTimeStamp
  IFACEMETHODIMP SetTimeStampAuthority(BSTR url) override;

 private:
  AeatFactCtl() noexcept;  // one reference, owned by the creator
  ~AeatFactCtl();

  std::atomic<ULONG> references_{1};
  // The context of one call: what IAeatFactProgress and IAeatFactTimeStamp set.
  OperationContext Context() const;

  ProgressSettings progress_;
  std::wstring timeStampUrl_;
  std::unique_ptr<OperationSession> session_;  // made by the first batch call
  std::vector<SignerDetails> signers_;         // of the last batch call
};

}  // namespace kwz::taxagency
