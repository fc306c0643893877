#pragma once
// IAeatFactTimeStamp: time-stamps on the signatures that one
// AEATFACT.AeatFactCtl object makes. The caller asks the object for it
// with QueryInterface; an object without it (another maker's component)
// signs without tokens. In-process only, like IAeatFactProgress.

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

struct IAeatFactTimeStamp : public IUnknown {
  // The FIRMA and Sign calls that follow on this object ask the
  // time-stamping authority at `url` (RFC 3161 over http or https) for a
  // token over each signature, check it and embed it; without a good one
  // they answer "14" and write nothing. Empty or null: no token, no
  // network (as before the first call). S_OK, E_OUTOFMEMORY.
  virtual HRESULT STDMETHODCALLTYPE SetTimeStampAuthority(BSTR url) = 0;
};

// {6C745789-4F36-4F32-AE7C-021702770D66}
__CRT_UUID_DECL(IAeatFactTimeStamp, 0x6c745789, 0x4f36, 0x4f32, 0xae, 0x7c, 0x02, 0x17, 0x02, 0x77, 0x0d, 0x66)
