/*
 * Each Create makes a new COM object from the stored ProgID and wraps it, letting the
 * EComponentCreateError of AutomationObject::Create pass through.
 */
#include "signing/com_component_factory.h"

#include "signing/com_component.h"

namespace kwz::signing {

ComComponentFactory::ComComponentFactory(std::string_view progId) : progId_(progId) {}

std::unique_ptr<TaxAgencyComponent> ComComponentFactory::Create() {
  return std::make_unique<ComComponent>(AutomationObject::Create(progId_));
}

}  // namespace kwz::signing
