/*
 * Creates COM objects by ProgID and calls their methods by name through IDispatch, passing every
 * argument as a string and expecting a string back. Failures are raised as EComponentCreateError
 * or EComponentCallError with a Spanish message. The message carries the HRESULT in hex, plus a
 * text from kHresultTexts when the code is listed there. A class that the usual lookup cannot find
 * is tried again through the per-user registration, and the object keeps the library handle that
 * attempt returns.
 */
#include "signing/automation_object.h"

#include <cstdio>
#include <new>
#include <utility>

#include "runtime/quoted.h"
#include "runtime/win_text.h"
#include "signing/component_error.h"
#include "signing/user_class_registration.h"

namespace kwz::signing {

namespace {

// One row of the text table. DescribeHresult searches the table in order and takes the first row
// whose code matches, so several codes can share a text.
struct HresultText {
  HRESULT code;
  const char* text;
};

// Texts of our own, in Spanish: the system's come in the language of the
// Windows installation, and a clerk reads them in an answer meant for them.
constexpr HresultText kHresultTexts[] = {
    {REGDB_E_CLASSNOTREG, "la clase no está registrada"},
    {CO_E_CLASSSTRING, "la clase no está registrada"},
    {CO_E_DLLNOTFOUND, "no se encuentra la librería del componente"},
    {CO_E_ERRORINDLL, "la librería del componente está dañada"},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "no se encuentra la librería del componente"},
    {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), "la librería del componente no sirve para este sistema"},
    {CO_E_NOTINITIALIZED, "COM no está inicializado"},
    {CLASS_E_NOAGGREGATION, "la clase no admite agregación"},
    {E_NOINTERFACE, "el objeto no ofrece la interfaz pedida"},
    {E_ACCESSDENIED, "acceso denegado"},
    {E_OUTOFMEMORY, "no hay memoria suficiente"},
    {E_INVALIDARG, "argumento no válido"},
    {E_POINTER, "puntero no válido"},
    {E_FAIL, "error no especificado"},
    {E_UNEXPECTED, "error inesperado"},
    {DISP_E_UNKNOWNNAME, "nombre desconocido"},
    {DISP_E_MEMBERNOTFOUND, "miembro no encontrado"},
    {DISP_E_BADPARAMCOUNT, "número de argumentos incorrecto"},
    {DISP_E_TYPEMISMATCH, "tipo de argumento incorrecto"},
    {DISP_E_PARAMNOTFOUND, "argumento no encontrado"},
    {DISP_E_NONAMEDARGS, "el método no admite argumentos con nombre"},
    {DISP_E_EXCEPTION, "el componente ha señalado un error"},
};

// "0x80020006: nombre desconocido", or the code alone for one without a
// text of ours.
std::string DescribeHresult(HRESULT hr) {
  char code[16];
  // The HRESULT is printed as an unsigned 32-bit value in eight upper-case hex digits, so E_FAIL
  // gives "0x80004005: error no especificado".
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  std::string text = code;
  for (const HresultText& entry : kHresultTexts) {
    if (entry.code == hr) return text.append(": ").append(entry.text);
  }
  return text;
}

// The message of an error the object raised through EXCEPINFO.
std::string DescribeRaisedError(std::string_view method, ScopedExcepInfo& info, HRESULT& code) {
  info.FillIn();
  // The chosen value goes out through code: scode when it is set, otherwise wCode, and
  // DISP_E_EXCEPTION when the object set neither.
  code = info->scode != 0 ? info->scode : (info->wCode != 0 ? static_cast<HRESULT>(info->wCode) : DISP_E_EXCEPTION);
  std::string message = "El componente ha señalado un error en " + Quoted(method) + ": ";
  if (info->bstrDescription && SysStringLen(info->bstrDescription) > 0) {
    message += WideToUtf8(std::wstring_view(info->bstrDescription, SysStringLen(info->bstrDescription)));
  } else {
    message += "(sin descripción)";
  }
  if (info->bstrSource && SysStringLen(info->bstrSource) > 0) {
    message += " [" + WideToUtf8(std::wstring_view(info->bstrSource, SysStringLen(info->bstrSource))) + "]";
  }
  // wCode is not an HRESULT, so it is shown in decimal: wCode 1001 with no scode ends the message
  // with " (código 1001)". Otherwise the code goes through DescribeHresult.
  if (info->wCode != 0 && info->scode == 0) {
    message += " (código " + std::to_string(info->wCode) + ")";
  } else {
    message += " (" + DescribeHresult(code) + ")";
  }
  return message;
}

ScopedBstr MakeBstr(std::string_view utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  // The explicit length keeps embedded null characters; a null result means the allocation failed.
  ScopedBstr bstr(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
  if (!bstr) throw std::bad_alloc();
  return bstr;
}

}  // namespace

AutomationObject AutomationObject::Create(std::string_view progId) {
  const std::wstring wideProgId = Utf8ToWide(progId);
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(wideProgId.c_str(), &clsid);
  ComPtr<IDispatch> dispatch;
  ScopedLibrary userServer;
  if (SUCCEEDED(hr)) {
    // The class may come from a library loaded into this process or from a separate server
    // process.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          dispatch.put_void());
  }
  if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING) {
    // Registered for this user only, on a COM runtime that does not look there.
    const HRESULT user = CreateFromUserClasses(wideProgId, IID_IDispatch, dispatch.put_void(), userServer);
    // If the per-user lookup also answers not registered, hr stays as it was, so a first
    // CO_E_CLASSSTRING is kept for the message below.
    if (user != REGDB_E_CLASSNOTREG) hr = user;
  }
  if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING) {
    throw EComponentCreateError(
        "La clase " + Quoted(progId) + " no está registrada (" + DescribeHresult(hr) + ")", hr);
  }
  if (FAILED(hr) || !dispatch) {
    // A success that delivered no object is reported as E_NOINTERFACE, so the exception never
    // carries a success code.
    if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
    throw EComponentCreateError(
        "No se puede crear un objeto de la clase " + Quoted(progId) + " (" + DescribeHresult(hr) + ")", hr);
  }
  AutomationObject object(std::move(dispatch));
  // When the per-user lookup filled userServer, the handle moves into the object and is destroyed
  // with it.
  if (userServer) object.server_ = std::make_unique<UserClassServer>(std::move(userServer));
  return object;
}

AutomationObject::AutomationObject(ComPtr<IDispatch> dispatch) noexcept : dispatch_(std::move(dispatch)) {}

HRESULT AutomationObject::Query(REFIID iid, void** object) const noexcept {
  return dispatch_->QueryInterface(iid, object);
}

std::string AutomationObject::Call(std::string_view method, const std::vector<std::string_view>& arguments) {
  const std::wstring name = Utf8ToWide(method);
  LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
  DISPID id = DISPID_UNKNOWN;
  // The name is resolved to a DISPID first, so an unknown method fails here before any argument is
  // built.
  HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    throw EComponentCallError("El componente no tiene el método " + Quoted(method) + " (" + DescribeHresult(hr) + ")",
                              hr);
  }

  // Invoke takes the positional arguments last first.
  const size_t count = arguments.size();
  ScopedVariantArray args(count);
  for (size_t i = 0; i < count; ++i) {
    // For arguments a, b and c, the array holds c, b, a: argument i is stored at count-1-i.
    VARIANT& arg = args[count - 1 - i];
    // release hands the string over to the VARIANT.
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
    std::string message = "Ha fallado la llamada a " + Quoted(method) + " con " + std::to_string(count) + " argumentos";
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND) && badArgument < count) {
      // With 3 arguments, badArgument 0 points to the last one, which is reported as argument 3.
      message += " en el argumento " + std::to_string(count - badArgument);  // badArgument counts last first
    }
    throw EComponentCallError(message + " (" + DescribeHresult(hr) + ")", hr);
  }

  const VARIANT& value = *result.get();
  switch (V_VT(&value)) {
    case VT_BSTR:
      return WideToUtf8(std::wstring_view(V_BSTR(&value), SysStringLen(V_BSTR(&value))));
    // A method that returns nothing gives VT_EMPTY, which is taken as an empty text.
    case VT_EMPTY:
      return {};
    case VT_NULL:
      throw EComponentCallError(Quoted(method) + " ha devuelto Null en lugar de un texto");
    default:
      // The message shows the numeric VARTYPE, for example 3 for a 32-bit integer result.
      throw EComponentCallError(Quoted(method) + " ha devuelto un valor de tipo variante " +
                                std::to_string(V_VT(&value)) + " en lugar de un texto");
  }
}

}  // namespace kwz::signing
