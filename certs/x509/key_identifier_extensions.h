#pragma once
// The key identifier extensions: authority key identifier (2.5.29.35, and
// the older 2.5.29.1) and subject key identifier (2.5.29.14).

#include "certs/x509/custom_extension.h"
#include "certs/x509/general_name.h"

namespace kwz::x509 {

// AuthorityKeyIdentifier ::= SEQUENCE { keyIdentifier [0] OPTIONAL,
//   authorityCertIssuer [1] GeneralNames OPTIONAL,
//   authorityCertSerialNumber [2] OPTIONAL }
class TElAuthorityKeyIdentifierExtension : public TElCustomExtension {
 public:
  const char* ClassName() const noexcept override { return "TElAuthorityKeyIdentifierExtension"; }
  void Clear() override;

  Bytes KeyIdentifier;
  // Bare Name elements count as directory names.
  TElGeneralNames AuthorityCertIssuer;
  // The serial number's octets, last octet first.
  Bytes AuthorityCertSerial;

 protected:
  bool Decode(const ParsedValue& value) override;
};

// SubjectKeyIdentifier ::= OCTET STRING
class TElSubjectKeyIdentifierExtension : public TElCustomExtension {
 public:
  TElSubjectKeyIdentifierExtension();
  const char* ClassName() const noexcept override { return "TElSubjectKeyIdentifierExtension"; }
  void Clear() override;

  Bytes KeyIdentifier;

 protected:
  bool Decode(const ParsedValue& value) override;
};

}  // namespace kwz::x509
