#include "signing/com_component.h"

#include <utility>

namespace kwz::signing {

ComComponent::ComComponent(AutomationObject object) noexcept : object_(std::move(object)) {}

ComponentResult ComComponent::Firma(std::string_view source, std::string_view cifNif, std::string_view destination) {
  return ComponentResult::FromText(object_.Call("FIRMA", {source, cifNif, destination}));
}

ComponentResult ComComponent::Verifica(std::string_view signedFile, std::string_view destination) {
  return ComponentResult::FromText(object_.Call("VERIFICA", {signedFile, destination}));
}

}  // namespace kwz::signing
