#pragma once
// TElCertificateExtensions: the extensions of one certificate. Every type
// this program recognises has one object here, created with the container
// and reused from load to load; Included tells which of them the current
// certificate carries. Extensions of other types are kept, in encoding
// order, in OtherExtensions.

#include <cstdint>
#include <memory>
#include <vector>

#include "certs/x509/access_extensions.h"
#include "certs/x509/alternative_name_extension.h"
#include "certs/x509/constraint_extensions.h"
#include "certs/x509/custom_extension.h"
#include "certs/x509/key_identifier_extensions.h"
#include "certs/x509/key_usage_extensions.h"
#include "certs/x509/netscape_string_extensions.h"
#include "certs/x509/policy_extensions.h"
#include "certs/x509/subject_directory_attributes_extension.h"

namespace kwz::x509 {

// Bits of TElCertificateExtensions::Included.
enum TExtensionBit : std::uint32_t {
  kExtAuthorityKeyIdentifier = 0x1,
  kExtSubjectKeyIdentifier = 0x2,
  kExtKeyUsage = 0x4,
  kExtPrivateKeyUsagePeriod = 0x8,
  kExtCertificatePolicies = 0x10,
  kExtPolicyMappings = 0x20,
  kExtSubjectAlternativeName = 0x40,
  kExtIssuerAlternativeName = 0x80,
  kExtBasicConstraints = 0x100,
  kExtNameConstraints = 0x200,
  kExtPolicyConstraints = 0x400,
  kExtExtendedKeyUsage = 0x800,
  kExtCRLDistributionPoints = 0x1000,
  kExtAuthorityInformationAccess = 0x2000,
  kExtNetscapeCertType = 0x4000,
  kExtNetscapeBaseURL = 0x8000,
  kExtNetscapeRevokeURL = 0x10000,
  kExtNetscapeCARevokeURL = 0x20000,
  kExtNetscapeRenewalURL = 0x40000,
  kExtNetscapeCAPolicy = 0x80000,
  kExtNetscapeServerName = 0x100000,
  kExtNetscapeComment = 0x200000,
  kExtCommonName = 0x400000,
  kExtSubjectDirectoryAttributes = 0x800000,
};

class TElCertificateExtensions {
 public:
  TElCertificateExtensions() = default;
  TElCertificateExtensions(const TElCertificateExtensions&) = delete;
  TElCertificateExtensions& operator=(const TElCertificateExtensions&) = delete;

  // Clears every fixed object, frees OtherExtensions and empties Included.
  void Clear();

  // The fixed object that stands for the extension of that bit.
  TElCustomExtension& Fixed(TExtensionBit bit);
  const TElCustomExtension& Fixed(TExtensionBit bit) const;

  TElAuthorityKeyIdentifierExtension AuthorityKeyIdentifier;
  TElSubjectKeyIdentifierExtension SubjectKeyIdentifier;
  TElKeyUsageExtension KeyUsage;
  TElPrivateKeyUsagePeriodExtension PrivateKeyUsagePeriod;
  TElCertificatePoliciesExtension CertificatePolicies;
  TElPolicyMappingsExtension PolicyMappings;
  TElAlternativeNameExtension SubjectAlternativeName;
  TElAlternativeNameExtension IssuerAlternativeName;
  TElBasicConstraintsExtension BasicConstraints;
  TElNameConstraintsExtension NameConstraints;
  TElPolicyConstraintsExtension PolicyConstraints;
  TElExtendedKeyUsageExtension ExtendedKeyUsage;
  TElCRLDistributionPointsExtension CRLDistributionPoints;
  TElAuthorityInformationAccessExtension AuthorityInformationAccess;
  TElNetscapeCertTypeExtension NetscapeCertType;
  TElNetscapeComment NetscapeComment;
  TElNetscapeCAPolicy NetscapeCAPolicy;
  TElNetscapeCARevokeURL NetscapeCARevokeURL;
  TElNetscapeRevokeURL NetscapeRevokeURL;
  TElNetscapeServerName NetscapeServerName;
  TElNetscapeBaseURL NetscapeBaseURL;
  TElNetscapeRenewalURL NetscapeRenewalURL;
  TElCommonName CommonName;
  TElSubjectDirectoryAttributesExtension SubjectDirectoryAttributes;

  // TExtensionBit values of the recognised extensions the certificate carries.
  std::uint32_t Included = 0;
  // Extensions of unrecognised types (owned), in encoding order.
  std::vector<std::unique_ptr<TElCustomExtension>> OtherExtensions;
};

}  // namespace kwz::x509
