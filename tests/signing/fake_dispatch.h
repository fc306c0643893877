#pragma once
// A fake automation object for the tests of the component's callers.

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "signing/automation_object.h"

namespace kwz::signing {

// An automation object that knows one method name, records how it was called
// and answers as the test tells it. Lives on the stack: it counts references
// but never deletes itself.
class FakeDispatch : public IDispatch {
 public:
  std::wstring knownName = L"FIRMA";
  HRESULT invokeResult = S_OK;
  std::function<void(VARIANT* result, EXCEPINFO* error)> answer = [](VARIANT* result, EXCEPINFO*) {
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = SysAllocString(L"00ok");
  };

  std::wstring calledName;
  WORD calledFlags = 0;
  UINT calledNamedArgs = 99;
  std::vector<std::wstring> received;  // first parameter first
  std::vector<VARTYPE> receivedTypes;
  ULONG references = 0;

  IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  IFACEMETHODIMP_(ULONG) AddRef() override { return ++references; }
  IFACEMETHODIMP_(ULONG) Release() override { return --references; }
  IFACEMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  IFACEMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  IFACEMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    calledName = names[0];
    *ids = calledName == knownName ? 7 : DISPID_UNKNOWN;
    return *ids == 7 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  IFACEMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* error,
                        UINT*) override {
    EXPECT_EQ(id, 7);
    calledFlags = flags;
    calledNamedArgs = params->cNamedArgs;
    for (UINT i = params->cArgs; i-- > 0;) {
      const VARIANT& arg = params->rgvarg[i];
      receivedTypes.push_back(V_VT(&arg));
      received.push_back(V_VT(&arg) == VT_BSTR ? std::wstring(V_BSTR(&arg), SysStringLen(V_BSTR(&arg))) : L"?");
    }
    if (invokeResult == S_OK || invokeResult == DISP_E_EXCEPTION) answer(result, error);
    return invokeResult;
  }
};

// The fake as an AutomationObject; the fake must outlive it.
inline AutomationObject Wrap(FakeDispatch& fake) {
  fake.AddRef();
  return AutomationObject(ComPtr<IDispatch>(&fake));
}

}  // namespace kwz::signing
