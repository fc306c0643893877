/*
 * Turns the arguments of an automation call into texts in parameter order. Text arguments, direct
 * or by reference, are taken as they are; any other value is converted with VariantChangeType.
 */
#include "taxagency/text_arguments.h"

#include "runtime/scoped_win.h"

namespace kwz::taxagency {

namespace {

std::wstring BstrText(BSTR bstr) {
  return std::wstring(bstr, SysStringLen(bstr));  // a null BSTR is the empty text
}

}  // namespace

HRESULT ReadTextArguments(const DISPPARAMS& params, std::vector<std::wstring>& texts, UINT* badArgument) {
  texts.clear();
  texts.reserve(params.cArgs);
  for (UINT i = 0; i < params.cArgs; ++i) {
    // rgvarg holds the last parameter first: with three arguments, i = 0 reads rgvarg[2].
    const UINT position = params.cArgs - 1 - i;
    VARIANT& arg = params.rgvarg[position];
    if (V_VT(&arg) == VT_BSTR) {
      texts.push_back(BstrText(V_BSTR(&arg)));
    } else if (V_VT(&arg) == (VT_BSTR | VT_BYREF) && V_BSTRREF(&arg)) {
      texts.push_back(BstrText(*V_BSTRREF(&arg)));
    } else {
      ScopedVariant text;
      // Converts into a separate variant and leaves the caller's argument as it was.
      const HRESULT hr = VariantChangeType(text.get(), &arg, 0, VT_BSTR);
      if (FAILED(hr)) {
        if (badArgument) *badArgument = position;
        // texts keeps the arguments already read before this one.
        return DISP_E_TYPEMISMATCH;
      }
      texts.push_back(BstrText(V_BSTR(text.get())));
    }
  }
  return S_OK;
}

}  // namespace kwz::taxagency
