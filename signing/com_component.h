#pragma once
// The tax agency component reached through automation: FIRMA and VERIFICA
// called by name on an object of "AEATFACT.AeatFactCtl", with progress and
// cancelling when the object offers IAeatFactProgress.

#include "signing/automation_object.h"
#include "signing/tax_agency_component.h"

namespace kwz::signing {

class ComComponent : public TaxAgencyComponent {
 public:
  explicit ComComponent(AutomationObject object) noexcept;

  ComponentResult Firma(std::string_view source, std::string_view cifNif, std::string_view destination) override;
  ComponentResult Verifica(std::string_view signedFile, std::string_view destination) override;
  // Through the object's IAeatFactProgress, when it has one.
  bool WatchProgress(const ProgressWatch& watch) override;
  // Through the object's IAeatFactTimeStamp, when it has one.
  bool SetTimeStampAuthority(std::string_view url) override;

 private:
  AutomationObject object_;
};

}  // namespace kwz::signing
