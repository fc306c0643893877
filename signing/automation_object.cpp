#include "signing/automation_object.h"

#include <cstdio>
#include <new>
#include <utility>

#include "runtime/win_text.h"
#include "signing/component_error.h"

namespace kwz::signing {

namespace {

// "0x80020006 Unknown name." — the code with the system's text for it, if any.
std::string DescribeHresult(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  std::string text = code;
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  const ScopedLocalMem owner(message);
  if (length > 0) {
    std::wstring_view wide(message, length);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.remove_suffix(1);
    if (!wide.empty()) text.append(" ").append(WideToUtf8(wide));
  }
  return text;
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

// The message of an error the object raised through EXCEPINFO.
std::string DescribeRaisedError(std::string_view method, ScopedExcepInfo& info, HRESULT& code) {
  info.FillIn();
  code = info->scode != 0 ? info->scode : (info->wCode != 0 ? static_cast<HRESULT>(info->wCode) : DISP_E_EXCEPTION);
  std::string message = "The component raised an error in " + Quoted(method) + ": ";
  if (info->bstrDescription && SysStringLen(info->bstrDescription) > 0) {
    message += WideToUtf8(std::wstring_view(info->bstrDescription, SysStringLen(info->bstrDescription)));
  } else {
    message += "(no description)";
  }
  if (info->bstrSource && SysStringLen(info->bstrSource) > 0) {
    message += " [" + WideToUtf8(std::wstring_view(info->bstrSource, SysStringLen(info->bstrSource))) + "]";
  }
  if (info->wCode != 0 && info->scode == 0) {
    message += " (code " + std::to_string(info->wCode) + ")";
  } else {
    message += " (" + DescribeHresult(code) + ")";
  }
  return message;
}

ScopedBstr MakeBstr(std::string_view utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  ScopedBstr bstr(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
  if (!bstr) throw std::bad_alloc();
  return bstr;
}

}  // namespace

AutomationObject AutomationObject::Create(std::string_view progId) {
  const std::wstring wideProgId = Utf8ToWide(progId);
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(wideProgId.c_str(), &clsid);
  if (FAILED(hr)) {
    throw EComponentCreateError(
        "The class " + Quoted(progId) + " is not registered (" + DescribeHresult(hr) + ")", hr);
  }
  ComPtr<IDispatch> dispatch;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                        dispatch.put_void());
  if (FAILED(hr) || !dispatch) {
    if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
    throw EComponentCreateError(
        "Cannot create an object of the class " + Quoted(progId) + " (" + DescribeHresult(hr) + ")", hr);
  }
  return AutomationObject(std::move(dispatch));
}

AutomationObject::AutomationObject(ComPtr<IDispatch> dispatch) noexcept : dispatch_(std::move(dispatch)) {}

std::string AutomationObject::Call(std::string_view method, const std::vector<std::string_view>& arguments) {
  const std::wstring name = Utf8ToWide(method);
  LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    throw EComponentCallError("The component has no method " + Quoted(method) + " (" + DescribeHresult(hr) + ")", hr);
  }

  // Invoke takes the positional arguments last first.
  const size_t count = arguments.size();
  ScopedVariantArray args(count);
  for (size_t i = 0; i < count; ++i) {
    VARIANT& arg = args[count - 1 - i];
    V_BSTR(&arg) = MakeBstr(arguments[i]).release();
    V_VT(&arg) = VT_BSTR;
  }
  DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(count), 0};
  ScopedVariant result;
  ScopedExcepInfo error;
  UINT badArgument = 0;
  hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.get(), error.get(),
                         &badArgument);
  if (hr == DISP_E_EXCEPTION) {
    HRESULT code = hr;
    std::string message = DescribeRaisedError(method, error, code);
    throw EComponentCallError(std::move(message), code);
  }
  if (FAILED(hr)) {
    std::string message = "Calling " + Quoted(method) + " with " + std::to_string(count) + " argument(s) failed";
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND) && badArgument < count) {
      message += " at argument " + std::to_string(count - badArgument);  // badArgument counts last first
    }
    throw EComponentCallError(message + " (" + DescribeHresult(hr) + ")", hr);
  }

  const VARIANT& value = *result.get();
  switch (V_VT(&value)) {
    case VT_BSTR:
      return WideToUtf8(std::wstring_view(V_BSTR(&value), SysStringLen(V_BSTR(&value))));
    case VT_EMPTY:
      return {};
    case VT_NULL:
      throw EComponentCallError(Quoted(method) + " answered Null instead of a text");
    default:
      throw EComponentCallError(Quoted(method) + " answered a value of variant type " +
                                std::to_string(V_VT(&value)) + " instead of a text");
  }
}

}  // namespace kwz::signing
