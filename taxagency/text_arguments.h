#pragma once
// Reading the positional arguments of an automation call as texts.

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace kwz::taxagency {

// Fills `texts` with the arguments of `params`, first parameter first (the
// caller passes them last first). Takes VT_BSTR, VT_BSTR|VT_BYREF and any
// value that VariantChangeType turns into text. Returns S_OK, or
// DISP_E_TYPEMISMATCH with `*badArgument` set to the position of the
// offending value in `params.rgvarg`.
HRESULT ReadTextArguments(const DISPPARAMS& params, std::vector<std::wstring>& texts, UINT* badArgument);

}  // namespace kwz::taxagency
