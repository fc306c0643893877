#pragma once
// IAeatFactBatch: an additional interface of our "AEATFACT.AeatFactCtl"
// object for callers that sign or verify many files with one object
// (kwz-cli). Asked for with QueryInterface; a component without it (another
// maker's) offers FIRMA and VERIFICA through IDispatch only.
//
// Sign and Verify answer the same text as FIRMA and VERIFICA. Beyond them:
// - the fixed costs are paid once per object: signing certificates with
//   their keys open, the chain engine, chains found good and CRLs until
//   their nextUpdate are kept between calls (never a revoked or expired
//   certificate accepted because of that);
// - Verify takes the CIF/NIF the file must be signed by (empty: any);
//   otherwise the answer is 31 and nothing is written;
// - after a call answered "00", the signers' details are read field by
//   field (GetSignerCount, GetSignerField);
// - a progress sink, when given, hears of the input read so far.
//
// In-process only: there is no type library or proxy for it. Texts are
// UTF-16 BSTRs; a null BSTR counts as an empty text. Methods return S_OK,
// E_POINTER, E_INVALIDARG, E_OUTOFMEMORY or E_FAIL; failures of the
// operation itself are in the answer, as with FIRMA and VERIFICA.

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

namespace kwz::taxagency {

// The fields of a signer, as GetSignerField gives them.
enum class SignerField : ULONG {
  kName = 0,          // the subject's common name
  kCifNif = 1,        // the CIF/NIF the certificate stands for
  kIssuer = 2,        // the issuer's common name
  kSerialNumber = 3,  // hexadecimal, most significant digit first
  kValidUntil = 4,    // the certificate's expiry, "YYYY-MM-DD" (UTC)
  kSigningTime = 5,   // "YYYY-MM-DDThh:mm:ssZ"; empty when the signature claims none
  // "1" when the signature covers signed attributes (content type, digest,
  // time...), "0" when it signs the content directly, as some older
  // programs did: such a signature says nothing of when it was made.
  kSignedAttributes = 6,
  // The time-stamp token of the signature, when it carries one that checked
  // out: its time, "YYYY-MM-DDThh:mm:ssZ", and the common name of the
  // authority that signed it; empty when none. An object of an older
  // version answers E_INVALIDARG for these.
  kTimeStampTime = 7,
  kTimeStampAuthority = 8,
};

}  // namespace kwz::taxagency

// Told how much of the input an operation has read. Called on the caller's
// thread, during Sign or Verify; an error it returns is ignored.
struct IAeatFactBatchProgress : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnInputRead(ULONG64 done, ULONG64 total) = 0;
};

struct IAeatFactBatch : public IUnknown {
  // FIRMA(source, cifNif, destination); *answer receives its text.
  virtual HRESULT STDMETHODCALLTYPE Sign(BSTR source, BSTR cifNif, BSTR destination, IAeatFactBatchProgress* progress,
                                         BSTR* answer) = 0;
  // VERIFICA(signedFile, destination), and with a non-empty `expectedCifNif`
  // the file passes only if one of its signers' certificates is for it.
  virtual HRESULT STDMETHODCALLTYPE Verify(BSTR signedFile, BSTR destination, BSTR expectedCifNif,
                                           IAeatFactBatchProgress* progress, BSTR* answer) = 0;
  // The signers of the last Sign or Verify: its certificate (Sign) or every
  // signer (Verify) when it answered "00", none otherwise.
  virtual HRESULT STDMETHODCALLTYPE GetSignerCount(ULONG* count) = 0;
  // One field (a kwz::taxagency::SignerField) of signer `index` (from 0).
  virtual HRESULT STDMETHODCALLTYPE GetSignerField(ULONG index, ULONG field, BSTR* value) = 0;
};

// {6C745787-4F36-4F32-AE7C-021702770D66}
__CRT_UUID_DECL(IAeatFactBatch, 0x6c745787, 0x4f36, 0x4f32, 0xae, 0x7c, 0x02, 0x17, 0x02, 0x77, 0x0d, 0x66)
// {6C745788-4F36-4F32-AE7C-021702770D66}
__CRT_UUID_DECL(IAeatFactBatchProgress, 0x6c745788, 0x4f36, 0x4f32, 0xae, 0x7c, 0x02, 0x17, 0x02, 0x77, 0x0d, 0x66)
