#include "signing/com_component.h"

#include <utility>

#include "signing/progress_watch.h"
#include "taxagency/aeat_fact_progress.h"

namespace kwz::signing {

ComComponent::ComComponent(AutomationObject object) noexcept : object_(std::move(object)) {}

ComponentResult ComComponent::Firma(std::string_view source, std::string_view cifNif, std::string_view destination) {
  return ComponentResult::FromText(object_.Call("FIRMA", {source, cifNif, destination}));
}

ComponentResult ComComponent::Verifica(std::string_view signedFile, std::string_view destination) {
  return ComponentResult::FromText(object_.Call("VERIFICA", {signedFile, destination}));
}

bool ComComponent::WatchProgress(const ProgressWatch& watch) {
  ComPtr<IAeatFactProgress> progress;
  if (FAILED(object_.Query(__uuidof(IAeatFactProgress), progress.put_void())) || !progress) return false;
  return SUCCEEDED(progress->SetProgressWindow(watch.window, watch.message)) &&
         SUCCEEDED(progress->SetCancelFlag(watch.cancelFlag));
}

}  // namespace kwz::signing
