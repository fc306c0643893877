#pragma once
// Creates the tax agency component through COM: the ProgID is looked up in the
// registry and a fresh object is created for every operation. The calling
// thread must have initialised COM.

#include <memory>
#include <string>
#include <string_view>

#include "signing/tax_agency_component.h"

namespace kwz::signing {

class ComComponentFactory : public TaxAgencyComponentFactory {
 public:
  // `progId` is the class to create; tests may name another one.
  explicit ComComponentFactory(std::string_view progId = kProgId);

  // Throws EComponentCreateError.
  std::unique_ptr<TaxAgencyComponent> Create() override;

 private:
  std::string progId_;
};

}  // namespace kwz::signing
