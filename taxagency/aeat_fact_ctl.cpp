/*
 * Serves one COM object two ways. IDispatch callers reach FIRMA and VERIFICA through a fixed table
 * of names, dispatch ids and argument counts, while IAeatFactBatch callers reach the same engine
 * functions through Sign and Verify. Both paths build an OperationContext from the progress
 * settings and time-stamp URL that IAeatFactProgress and IAeatFactTimeStamp store on the object.
 * Only the batch path adds a lazily made OperationSession, a progress observer and the signer list
 * that GetSignerCount and GetSignerField read afterwards. No exception leaves a COM method: Invoke
 * turns them into EXCEPINFO, and batch calls turn them into bare HRESULTs.
 */
#include "taxagency/aeat_fact_ctl.h"

#include <shlwapi.h>

#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "taxagency/class_id.h"
#include "taxagency/engine/operation_session.h"
#include "taxagency/engine/operations.h"
#include "taxagency/module.h"
#include "taxagency/text_arguments.h"

namespace kwz::taxagency {

namespace {

using Arguments = std::vector<std::wstring>;

// One late-bound method: `parameters` is the exact argument count Invoke demands, and `run`
// receives the arguments already read as text.
struct Method {
  const wchar_t* name;
  DISPID id;
  UINT parameters;
  std::wstring (*run)(const Arguments& args, const OperationContext& context);
};

// The lambdas index args without checks, which holds because Invoke rejects any call whose cArgs
// differs from `parameters`, so FIRMA always sees three and VERIFICA two.
constexpr Method kMethods[] = {
    {L"FIRMA", 1, 3, [](const Arguments& a, const OperationContext& c) { return Firma(a[0], a[1], a[2], c); }},
    {L"VERIFICA", 2, 2, [](const Arguments& a, const OperationContext& c) { return Verifica(a[0], a[1], c); }},
};

// Automation matches member names without regard to case.
const Method* FindMethod(const wchar_t* name) {
  if (!name) return nullptr;
  for (const Method& method : kMethods) {
    if (CompareStringOrdinal(name, -1, method.name, -1, TRUE) == CSTR_EQUAL) return &method;
  }
  return nullptr;
}

const Method* FindMethod(DISPID id) {
  for (const Method& method : kMethods) {
    if (method.id == id) return &method;
  }
  return nullptr;
}

// Hands an exception caught at the boundary to the caller: through EXCEPINFO
// when it gave one, as a bare status code otherwise. Never throws.
HRESULT ReportError(EXCEPINFO* error, HRESULT code, const char* message) noexcept {
  // Without EXCEPINFO the specific code goes back directly; with one, the caller gets
  // DISP_E_EXCEPTION and finds the code in scode.
  if (!error) return code;
  *error = EXCEPINFO{};
  error->scode = code;
  error->bstrSource = SysAllocString(kVersionIndependentProgId);
  try {
    const std::wstring description = Utf8ToWide(message);
    error->bstrDescription = SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
  } catch (...) {
    // The code alone must do.
  }
  return DISP_E_EXCEPTION;
}

HRESULT Run(const Method& method, const DISPPARAMS& params, const OperationContext& context, VARIANT* result,
            UINT* badArgument) {
  Arguments args;
  const HRESULT hr = ReadTextArguments(params, args, badArgument);
  if (FAILED(hr)) return hr;
  const std::wstring answer = method.run(args, context);
  // A caller that passes no result VARIANT still has the operation run, and its answer text is
  // dropped.
  if (result) {
    // The BSTR reaches the VARIANT only after allocation succeeded, so E_OUTOFMEMORY leaves result
    // untouched.
    ScopedBstr text(SysAllocStringLen(answer.data(), static_cast<UINT>(answer.size())));
    if (!text) return E_OUTOFMEMORY;
    VariantInit(result);
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = text.release();
  }
  return S_OK;
}

// A null BSTR becomes an empty wstring; the length comes from SysStringLen, so embedded null
// characters are kept.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

HRESULT Answer(const std::wstring& text, BSTR* answer) {
  *answer = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *answer ? S_OK : E_OUTOFMEMORY;
}

// The progress sink as the engine's observer of the input read.
std::function<void(uint64_t, uint64_t)> Observer(IAeatFactBatchProgress* progress) {
  if (!progress) return {};
  return [progress](uint64_t done, uint64_t total) { progress->OnInputRead(done, total); };
}

std::wstring FieldText(const SignerDetails& signer, SignerField field) {
  switch (field) {
    case SignerField::kName: return signer.name;
    case SignerField::kCifNif: return signer.cifNif;
    case SignerField::kIssuer: return signer.issuer;
    case SignerField::kSerialNumber: return signer.serialNumber;
    case SignerField::kValidUntil: return FormatIsoDate(signer.validUntil);
    // Time fields the signer lacks come back as empty strings rather than a formatted zero time;
    // kSignedAttributes is always "1" or "0".
    case SignerField::kSigningTime: return signer.hasSigningTime ? FormatIsoDateTime(signer.signingTime) : L"";
    case SignerField::kSignedAttributes: return signer.hasSignedAttributes ? L"1" : L"0";
    case SignerField::kTimeStampTime: return signer.hasTimeStamp ? FormatIsoDateTime(signer.timeStampTime) : L"";
    case SignerField::kTimeStampAuthority: return signer.hasTimeStamp ? signer.timeStampAuthority : L"";
  }
  return {};
}

// Runs a batch call: arguments checked, every exception turned into a code.
template <typename Call>
HRESULT BatchCall(BSTR* out, Call call) noexcept {
  // *out is nulled before the call, so every failure path, exceptions included, leaves the caller
  // no stale pointer.
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace

HRESULT AeatFactCtl::Create(REFIID riid, void** object) noexcept {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<AeatFactCtl> instance(new (std::nothrow) AeatFactCtl());
  if (!instance) return E_OUTOFMEMORY;
  // The construction reference stays with `instance`; QueryInterface adds the one handed to the
  // caller, and an unsupported riid leaves *object null.
  return instance->QueryInterface(riid, object);
}

AeatFactCtl::AeatFactCtl() noexcept {
  // Each live object holds a module lock, so DllCanUnloadNow answers S_FALSE until the last one is
  // destroyed.
  LockModule();
}

AeatFactCtl::~AeatFactCtl() {
  UnlockModule();
}

IFACEMETHODIMP AeatFactCtl::QueryInterface(REFIID riid, void** object) {
  // QISearch answers IID_IUnknown with the first entry, so every IUnknown request yields the same
  // pointer, as COM identity requires.
  static const QITAB kInterfaces[] = {
      QITABENT(AeatFactCtl, IDispatch),
      QITABENT(AeatFactCtl, IAeatFactProgress),
      QITABENT(AeatFactCtl, IAeatFactBatch),
      QITABENT(AeatFactCtl, IAeatFactTimeStamp),
      {nullptr, 0},
  };
  return QISearch(this, kInterfaces, riid, object);
}

IFACEMETHODIMP_(ULONG) AeatFactCtl::AddRef() {
  return ++references_;
}

IFACEMETHODIMP_(ULONG) AeatFactCtl::Release() {
  // The count is kept in a local because the object may be gone after the next line.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

IFACEMETHODIMP AeatFactCtl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

IFACEMETHODIMP AeatFactCtl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

IFACEMETHODIMP AeatFactCtl::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  const Method* method = FindMethod(names[0]);
  ids[0] = method ? method->id : DISPID_UNKNOWN;
  // The parameters have no names that a caller could use.
  for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  // Example: names {"firma", "x"} yield ids {1, DISPID_UNKNOWN} and DISP_E_UNKNOWNNAME; only a
  // single known name gives S_OK.
  return method && count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

IFACEMETHODIMP AeatFactCtl::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* error, UINT* badArgument) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  const Method* method = FindMethod(id);
  // Only the DISPATCH_METHOD bit is tested, so DISPATCH_METHOD combined with DISPATCH_PROPERTYGET
  // is accepted, while a pure property get is not.
  if (!method || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  if (!params) return E_INVALIDARG;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (params->cArgs != method->parameters) return DISP_E_BADPARAMCOUNT;
  try {
    // Context() is built afresh for each call, so settings changed through IAeatFactProgress or
    // IAeatFactTimeStamp apply from the next call on; this path passes no session or signer list.
    return Run(*method, *params, Context(), result, badArgument);
  } catch (const std::bad_alloc&) {
    // Caught before std::exception, from which bad_alloc derives, so a memory failure reports
    // E_OUTOFMEMORY rather than E_FAIL.
    return ReportError(error, E_OUTOFMEMORY, "Out of memory");
  } catch (const std::exception& e) {
    return ReportError(error, E_FAIL, e.what());
  } catch (...) {
    return ReportError(error, E_UNEXPECTED, "Unexpected error");
  }
}

IFACEMETHODIMP AeatFactCtl::SetProgressWindow(HWND window, UINT message) {
  progress_.SetWindow(window, message);
  return S_OK;
}

IFACEMETHODIMP AeatFactCtl::SetCancelFlag(const volatile LONG* flag) {
  progress_.SetCancelFlag(flag);
  return S_OK;
}

IFACEMETHODIMP AeatFactCtl::Sign(BSTR source, BSTR cifNif, BSTR destination, IAeatFactBatchProgress* progress,
                                 BSTR* answer) {
  return BatchCall(answer, [&] {
    // The session is made by the first batch call and kept for later Sign and Verify calls on this
    // object; FIRMA through Invoke never uses it.
    if (!session_) session_ = std::make_unique<OperationSession>();
    // Cleared before the engine runs, so a failing call never leaves the previous call's signers
    // readable.
    signers_.clear();
    OperationContext context = Context();  // IAeatFactProgress holds here too
    context.session = session_.get();
    context.signerDetails = &signers_;
    context.inputRead = Observer(progress);
    const std::wstring text = Firma(Text(source), Text(cifNif), Text(destination), context);
    // Only an answer starting with "00" keeps the signer details the engine wrote; any other
    // answer, an empty one included, leaves GetSignerCount at 0.
    if (text.compare(0, 2, L"00") != 0) signers_.clear();
    return Answer(text, answer);
  });
}

IFACEMETHODIMP AeatFactCtl::Verify(BSTR signedFile, BSTR destination, BSTR expectedCifNif,
                                   IAeatFactBatchProgress* progress, BSTR* answer) {
  return BatchCall(answer, [&] {
    if (!session_) session_ = std::make_unique<OperationSession>();
    signers_.clear();
    OperationContext context = Context();  // IAeatFactProgress holds here too
    context.session = session_.get();
    // expectedSigner is set only here; VERIFICA through Invoke passes none.
    context.expectedSigner = Text(expectedCifNif);
    context.signerDetails = &signers_;
    context.inputRead = Observer(progress);
    const std::wstring text = Verifica(Text(signedFile), Text(destination), context);
    if (text.compare(0, 2, L"00") != 0) signers_.clear();
    return Answer(text, answer);
  });
}

IFACEMETHODIMP AeatFactCtl::SetTimeStampAuthority(BSTR url) {
  try {
    timeStampUrl_ = Text(url);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

OperationContext AeatFactCtl::Context() const {
  OperationContext context = progress_.Context();
  context.timeStampUrl = timeStampUrl_;
  return context;
}

IFACEMETHODIMP AeatFactCtl::GetSignerCount(ULONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<ULONG>(signers_.size());
  return S_OK;
}

IFACEMETHODIMP AeatFactCtl::GetSignerField(ULONG index, ULONG field, BSTR* value) {
  return BatchCall(value, [&] {
    // index runs from 0 to GetSignerCount minus 1, and field is a SignerField value; anything
    // above kTimeStampAuthority gives E_INVALIDARG with *value null.
    if (index >= signers_.size() || field > static_cast<ULONG>(SignerField::kTimeStampAuthority)) return E_INVALIDARG;
    return Answer(FieldText(signers_[index], static_cast<SignerField>(field)), value);
  });
}

}  // namespace kwz::taxagency
