/*
 * Adapts an AutomationObject to TaxAgencyComponent. FIRMA and VERIFICA are called by name with
 * text arguments, and their answer is split by ComponentResult::FromText. Progress and
 * time-stamping are reached by querying the same object for IAeatFactProgress or
 * IAeatFactTimeStamp.
 */
#include "signing/com_component.h"

#include <utility>

#include "signing/progress_watch.h"
#include "runtime/win_text.h"
#include "taxagency/aeat_fact_progress.h"
#include "taxagency/aeat_fact_time_stamp.h"

namespace kwz::signing {

ComComponent::ComComponent(AutomationObject object) noexcept : object_(std::move(object)) {}

ComponentResult ComComponent::Firma(std::string_view source, std::string_view cifNif, std::string_view destination) {
  // The list order is the method's parameter order.
  return ComponentResult::FromText(object_.Call("FIRMA", {source, cifNif, destination}));
}

ComponentResult ComComponent::Verifica(std::string_view signedFile, std::string_view destination) {
  return ComponentResult::FromText(object_.Call("VERIFICA", {signedFile, destination}));
}

bool ComComponent::WatchProgress(const ProgressWatch& watch) {
  ComPtr<IAeatFactProgress> progress;
  // A successful query that still leaves a null pointer is treated as the interface not being
  // offered.
  if (FAILED(object_.Query(__uuidof(IAeatFactProgress), progress.put_void())) || !progress) return false;
  // The short-circuit means the cancel flag is set only after the progress window was accepted.
  return SUCCEEDED(progress->SetProgressWindow(watch.window, watch.message)) &&
         SUCCEEDED(progress->SetCancelFlag(watch.cancelFlag));
}

bool ComComponent::SetTimeStampAuthority(std::string_view url) {
  ComPtr<IAeatFactTimeStamp> stamping;
  // Without the interface, only an empty address counts as done, as in the base class default.
  if (FAILED(object_.Query(__uuidof(IAeatFactTimeStamp), stamping.put_void())) || !stamping) return url.empty();
  const std::wstring wide = Utf8ToWide(url);
  // The BSTR is built from the explicit length of the converted text.
  ScopedBstr text(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
  // A failed allocation reports false without calling the object.
  if (!text) return false;
  return SUCCEEDED(stamping->SetTimeStampAuthority(text.get()));
}

}  // namespace kwz::signing
