/*
 * Wraps the tax agency automation object for batch signing and verifying. Each Sign or Verify goes
 * through Call, which uses IAeatFactBatch when construction found it, passing a ProgressSink and
 * turning the HRESULT and answer BSTR into a FileOutcome with signer fields through FromBatch.
 * Otherwise it calls FIRMA or VERIFICA by name and parses the text answer. A failed call becomes
 * an outcome with code kCallFailed, not an exception.
 */
#include "tools/kwz-cli/batch_component.h"

#include <cstdio>
#include <utility>

#include "runtime/win_text.h"
#include "signing/component_error.h"
#include "signing/component_result.h"
#include "signing/tax_agency_component.h"
#include "taxagency/aeat_fact_time_stamp.h"
#include "tools/kwz-cli/concat.h"

namespace kwz::cli {
namespace {

// The code for an outcome whose call to the object failed, distinct from any answer the component
// gives.
constexpr std::string_view kCallFailed = "99";

// The BSTR gets the exact length, so embedded nulls survive. A failed allocation throws
// std::bad_alloc instead of handing on a null string.
ScopedBstr Bstr(const std::string& utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  ScopedBstr text(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
  if (!text) throw std::bad_alloc();
  return text;
}

// A null BSTR reads as an empty string. The length comes from SysStringLen, not from the first
// null.
std::string Utf8(BSTR text) { return text ? WideToUtf8(std::wstring_view(text, SysStringLen(text))) : std::string(); }

// The code and message are whatever ComponentResult::FromText splits out of the answer, and
// signersKnown keeps its default.
FileOutcome FromAnswer(const std::string& answer) {
  const signing::ComponentResult result = signing::ComponentResult::FromText(answer);
  FileOutcome outcome;
  outcome.code = result.StatusCode;
  outcome.message = result.Detail;
  return outcome;
}

FileOutcome CallFailed(const std::string& why) {
  FileOutcome outcome;
  outcome.code = kCallFailed;
  outcome.message = Concat({"Error en la llamada al objeto AEAT: ", why});
  return outcome;
}

// The sink the component calls during an operation, on this thread; it
// lives on the caller's stack for the length of the call.
class ProgressSink final : public IAeatFactBatchProgress {
 public:
  explicit ProgressSink(const BatchComponent::Progress& progress) : progress_(progress) {}
  IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(IAeatFactBatchProgress)) {
      *object = static_cast<IAeatFactBatchProgress*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The sink lives on the caller's stack and Release never frees it, so these fixed counts stand
  // in for a real reference count.
  IFACEMETHODIMP_(ULONG) AddRef() override { return 2; }
  IFACEMETHODIMP_(ULONG) Release() override { return 1; }
  // Returns S_OK whatever the display did, so the component carries on reading.
  IFACEMETHODIMP OnInputRead(ULONG64 done, ULONG64 total) override {
    try {
      progress_(done, total);
    } catch (...) {
      // A display that fails must not fail the file.
    }
    return S_OK;
  }

 private:
  // Held by reference: Call keeps the Progress and the sink on its stack for the whole call.
  const BatchComponent::Progress& progress_;
};

}  // namespace

// An empty URL never touches IAeatFactTimeStamp, so objects without that interface still serve
// plain signing.
BatchComponent BatchComponent::Create(const std::string& timeStampUrl) {
  BatchComponent component(signing::AutomationObject::Create(signing::kProgId));
  if (timeStampUrl.empty()) return component;
  ComPtr<IAeatFactTimeStamp> stamping;
  // Through || short-circuiting, SetTimeStampAuthority is reached only when Query succeeded.
  if (FAILED(component.object_.Query(__uuidof(IAeatFactTimeStamp), stamping.put_void())) ||
      FAILED(stamping->SetTimeStampAuthority(Bstr(timeStampUrl).get()))) {
    throw signing::EComponentCreateError("el componente AEAT instalado no admite sellos de tiempo (--sello)");
  }
  return component;
}

BatchComponent::BatchComponent(signing::AutomationObject object) : object_(std::move(object)) {
  // Lacking IAeatFactBatch is not an error. batch_ stays null, Batched() is false, and Call falls
  // back to IDispatch.
  if (FAILED(object_.Query(__uuidof(IAeatFactBatch), batch_.put_void()))) batch_.reset();
}

FileOutcome BatchComponent::FromBatch(HRESULT hr, ScopedBstr answer) {
  if (FAILED(hr)) {
    char code[16];
    // The buffer holds "0x", eight hex digits and the terminator. For example, hr 0x80004005
    // becomes the message suffix "0x80004005".
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return CallFailed(code);
  }
  FileOutcome outcome = FromAnswer(Utf8(answer.get()));
  // This is set before the early return, so a failed answer or a failed count still reports a
  // known, empty signer list.
  outcome.signersKnown = true;
  ULONG count = 0;
  if (!outcome.Succeeded() || FAILED(batch_->GetSignerCount(&count))) return outcome;
  // The HRESULT of GetSignerField is not checked. Utf8 turns a BSTR left null into an empty field.
  const auto field = [&](ULONG index, taxagency::SignerField which) {
    ScopedBstr value;
    batch_->GetSignerField(index, static_cast<ULONG>(which), value.put());
    return Utf8(value.get());
  };
  for (ULONG i = 0; i < count; ++i) {
    using taxagency::SignerField;
    // Nine fields per signer, in the order of the signer record's members.
    outcome.signers.push_back({field(i, SignerField::kName), field(i, SignerField::kCifNif),
                               field(i, SignerField::kIssuer), field(i, SignerField::kSerialNumber),
                               field(i, SignerField::kValidUntil), field(i, SignerField::kSigningTime),
                               field(i, SignerField::kSignedAttributes), field(i, SignerField::kTimeStampTime),
                               field(i, SignerField::kTimeStampAuthority)});
  }
  return outcome;
}

template <typename BatchCall>
FileOutcome BatchComponent::Call(const Progress& progress, BatchCall batchCall, std::string_view method,
                                 const std::vector<std::string_view>& arguments) {
  if (batch_) {
    ProgressSink sink(progress);
    ScopedBstr answer;
    // A null sink when there is no Progress, so the component has nothing to report to.
    const HRESULT hr = batchCall(progress ? &sink : nullptr, answer.put());
    return FromBatch(hr, std::move(answer));
  }
  // The IDispatch path gives no progress, and exceptions from the automation call become
  // failed-call outcomes.
  try {
    return FromAnswer(object_.Call(method, arguments));
  } catch (const signing::EComponentError& e) {
    return CallFailed(e.Message());
  }
}

FileOutcome BatchComponent::Sign(const std::string& source, const std::string& cifNif, const std::string& destination,
                                 const Progress& progress) {
  return Call(
      progress,
      [&](IAeatFactBatchProgress* sink, BSTR* answer) {
        // The Bstr temporaries live to the end of the full expression, so their pointers stay
        // valid during the call.
        return batch_->Sign(Bstr(source).get(), Bstr(cifNif).get(), Bstr(destination).get(), sink, answer);
      },
      "FIRMA", {source, cifNif, destination});
}

FileOutcome BatchComponent::Verify(const std::string& signedFile, const std::string& destination,
                                   const std::string& expectedNif, const Progress& progress) {
  return Call(
      progress,
      [&](IAeatFactBatchProgress* sink, BSTR* answer) {
        // expectedNif reaches only the batch interface. The VERIFICA arguments below omit it,
        // which is why RunBatch refuses --nif when Batched() is false.
        return batch_->Verify(Bstr(signedFile).get(), Bstr(destination).get(), Bstr(expectedNif).get(), sink, answer);
      },
      "VERIFICA", {signedFile, destination});
}

}  // namespace kwz::cli
