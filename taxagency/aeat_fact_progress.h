#pragma once
// IAeatFactProgress: progress and cancellation of the FIRMA and VERIFICA
// calls of one AEATFACT.AeatFactCtl object, for a caller that runs them on
// a thread of its own and keeps a window answering meanwhile. The caller
// asks the object for it with QueryInterface; an object without it (another
// maker's component) simply works without progress.
//
// The Win32 way: the object posts the progress to a window the caller
// names, and reads a flag the caller sets. Neither needs a call back into
// the caller's apartment, so the caller's window never has to answer the
// working thread. The interface has no proxy: it is used in-process, on the
// thread whose apartment holds the object.

#include <windows.h>
#include <unknwn.h>

namespace kwz::taxagency {

// {13566597-0D56-4316-A64B-D8285F71CEEF}
inline constexpr IID kIidAeatFactProgress = {0x13566597, 0x0d56, 0x4316, {0xa6, 0x4b, 0xd8, 0x28, 0x5f, 0x71, 0xce, 0xef}};

}  // namespace kwz::taxagency

struct IAeatFactProgress : public IUnknown {
  // The calls that follow on this object post `message` to `window` as
  // they go: wParam the share done in whole percent, lParam 0. The first
  // message of a call says 0 (it started and reports progress), each value
  // comes once and in rising order, and 100 comes only when the call has
  // succeeded, just before it returns. A null window: no messages. S_OK.
  virtual HRESULT STDMETHODCALLTYPE SetProgressWindow(HWND window, UINT message) = 0;

  // The calls that follow on this object read *flag between pieces of work
  // (about every megabyte, and between the steps that wait for the
  // network). Once it is non-zero the call stops, writes nothing, leaves an
  // existing destination as it was, and answers "30Operación cancelada".
  // The caller sets it from any thread (InterlockedExchange) and keeps it
  // valid until the call returns; a call under way when it is set may still
  // succeed if it was past its last check. Null: no cancelling. S_OK.
  virtual HRESULT STDMETHODCALLTYPE SetCancelFlag(const volatile LONG* flag) = 0;
};

__CRT_UUID_DECL(IAeatFactProgress, 0x13566597, 0x0d56, 0x4316, 0xa6, 0x4b, 0xd8, 0x28, 0x5f, 0x71, 0xce, 0xef)
