#include "certs/x509/certificate_extensions.h"

namespace kwz::x509 {

void TElCertificateExtensions::Clear() {
  TElCustomExtension* fixed[] = {
      &AuthorityKeyIdentifier, &SubjectKeyIdentifier,  &KeyUsage,
      &PrivateKeyUsagePeriod,  &CertificatePolicies,   &PolicyMappings,
      &SubjectAlternativeName, &IssuerAlternativeName, &BasicConstraints,
      &NameConstraints,        &PolicyConstraints,     &ExtendedKeyUsage,
      &CRLDistributionPoints,  &AuthorityInformationAccess, &NetscapeCertType,
      &NetscapeComment,        &NetscapeCAPolicy,      &NetscapeCARevokeURL,
      &NetscapeRevokeURL,      &NetscapeServerName,    &NetscapeBaseURL,
      &NetscapeRenewalURL,     &CommonName,            &SubjectDirectoryAttributes,
  };
  for (TElCustomExtension* extension : fixed) {
    extension->Clear();
    extension->Critical = false;
  }
  OtherExtensions.clear();
  Included = 0;
}

}  // namespace kwz::x509
