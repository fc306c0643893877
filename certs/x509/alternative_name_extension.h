#pragma once
// Subject alternative name (2.5.29.17) and issuer alternative name
// (2.5.29.18).

#include "certs/x509/custom_extension.h"
#include "certs/x509/general_name.h"

namespace kwz::x509 {

// SubjectAltName / IssuerAltName ::= GeneralNames. Elements that are not
// GeneralNames are dropped; the others are kept.
class TElAlternativeNameExtension : public TElCustomExtension {
 public:
  const char* ClassName() const noexcept override { return "TElAlternativeNameExtension"; }
  void Clear() override {
    TElCustomExtension::Clear();
    Content.Clear();
  }

  TElGeneralNames Content;

 protected:
  bool Decode(const ParsedValue& value) override;
};

}  // namespace kwz::x509
