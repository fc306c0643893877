#pragma once
// Where to find more about a certificate: CRL distribution points
// (2.5.29.31) and authority information access (1.3.6.1.5.5.7.1.1).

#include <memory>
#include <vector>

#include "certs/x509/custom_extension.h"
#include "certs/x509/general_name.h"

namespace kwz::x509 {

// DistributionPoint ::= SEQUENCE { distributionPoint [0] DistributionPointName
//   OPTIONAL, reasons [1] ReasonFlags OPTIONAL, cRLIssuer [2] GeneralNames
//   OPTIONAL }
class TElDistributionPoint : public TPersistent {
 public:
  const char* ClassName() const noexcept override { return "TElDistributionPoint"; }

  // fullName [0], or nameRelativeToCRLIssuer [1] as one directory name
  // holding that relative name's attributes.
  TElGeneralNames Name;
  // ReasonFlags: bit n set for named bit n (1 keyCompromise, 2 cACompromise, ...).
  std::uint32_t ReasonFlags = 0;
  TElGeneralNames CRLIssuer;
};

// CRLDistributionPoints ::= SEQUENCE SIZE (1..MAX) OF DistributionPoint
class TElCRLDistributionPointsExtension : public TElCustomExtension {
 public:
  TElCRLDistributionPointsExtension();
  const char* ClassName() const noexcept override { return "TElCRLDistributionPointsExtension"; }
  void Clear() override {
    TElCustomExtension::Clear();
    DistributionPoints.clear();
  }

  std::vector<std::unique_ptr<TElDistributionPoint>> DistributionPoints;

 protected:
  bool Decode(const ParsedValue& value) override;
};

// AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER,
//   accessLocation GeneralName }
class TElAccessDescription : public TPersistent {
 public:
  const char* ClassName() const noexcept override { return "TElAccessDescription"; }

  Bytes AccessMethod;
  TElGeneralName AccessLocation;
};

// AuthorityInfoAccessSyntax ::= SEQUENCE SIZE (1..MAX) OF AccessDescription
class TElAuthorityInformationAccessExtension : public TElCustomExtension {
 public:
  TElAuthorityInformationAccessExtension();
  const char* ClassName() const noexcept override { return "TElAuthorityInformationAccessExtension"; }
  void Clear() override {
    TElCustomExtension::Clear();
    AccessDescriptions.clear();
  }

  std::vector<std::unique_ptr<TElAccessDescription>> AccessDescriptions;

 protected:
  bool Decode(const ParsedValue& value) override;
};

}  // namespace kwz::x509
