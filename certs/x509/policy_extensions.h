#pragma once
// The policy extensions: certificate policies (2.5.29.32), policy mappings
// (2.5.29.33) and policy constraints (2.5.29.36).

#include <memory>
#include <string>
#include <vector>

#include "certs/x509/custom_extension.h"

namespace kwz::x509 {

// PolicyInformation ::= SEQUENCE { policyIdentifier CertPolicyId,
//   policyQualifiers SEQUENCE SIZE (1..MAX) OF PolicyQualifierInfo OPTIONAL }
class TElSinglePolicyInformation : public TPersistent {
 public:
  const char* ClassName() const noexcept override { return "TElSinglePolicyInformation"; }

  Bytes PolicyIdentifier;
  // The CPS pointer qualifier (1.3.6.1.5.5.7.2.1): the IA5String's octets.
  std::string CPSURI;
  // The user notice qualifier (1.3.6.1.5.5.7.2.2): the notice reference's
  // organization and numbers, and the explicit text (DisplayText octets).
  bool HasUserNotice = false;
  std::string NoticeOrganization;
  std::vector<std::int32_t> NoticeNumbers;
  std::string ExplicitText;
};

// certificatePolicies ::= SEQUENCE SIZE (1..MAX) OF PolicyInformation
class TElCertificatePoliciesExtension : public TElCustomExtension {
 public:
  TElCertificatePoliciesExtension();
  const char* ClassName() const noexcept override { return "TElCertificatePoliciesExtension"; }
  void Clear() override {
    TElCustomExtension::Clear();
    Policies.clear();
  }

  std::vector<std::unique_ptr<TElSinglePolicyInformation>> Policies;

 protected:
  bool Decode(const ParsedValue& value) override;
};

class TElPolicyMapping : public TPersistent {
 public:
  const char* ClassName() const noexcept override { return "TElPolicyMapping"; }

  Bytes IssuerDomainPolicy;
  Bytes SubjectDomainPolicy;
};

// PolicyMappings ::= SEQUENCE SIZE (1..MAX) OF SEQUENCE {
//   issuerDomainPolicy CertPolicyId, subjectDomainPolicy CertPolicyId }
class TElPolicyMappingsExtension : public TElCustomExtension {
 public:
  TElPolicyMappingsExtension();
  const char* ClassName() const noexcept override { return "TElPolicyMappingsExtension"; }
  void Clear() override {
    TElCustomExtension::Clear();
    Mappings.clear();
  }

  std::vector<std::unique_ptr<TElPolicyMapping>> Mappings;

 protected:
  bool Decode(const ParsedValue& value) override;
};

// PolicyConstraints ::= SEQUENCE { requireExplicitPolicy [0] SkipCerts
//   OPTIONAL, inhibitPolicyMapping [1] SkipCerts OPTIONAL }. A value is the
// INTEGER's last (up to) four octets; -1 when absent.
class TElPolicyConstraintsExtension : public TElCustomExtension {
 public:
  TElPolicyConstraintsExtension();
  const char* ClassName() const noexcept override { return "TElPolicyConstraintsExtension"; }
  void Clear() override;

  std::int32_t RequireExplicitPolicy = -1;
  std::int32_t InhibitPolicyMapping = -1;

 protected:
  bool Decode(const ParsedValue& value) override;
};

}  // namespace kwz::x509
