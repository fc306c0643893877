/*
 * Clears the fixed extension objects and maps each TExtensionBit to its object. Clear uses
 * Included to choose which objects to reset through that map, and the non-const Fixed calls the
 * const one so the switch is written once.
 */
#include "certs/x509/certificate_extensions.h"

namespace kwz::x509 {

// An object whose bit is not in Included has not been filled since it was
// created or last cleared, so only the included ones need clearing.
void TElCertificateExtensions::Clear() {
  // bit doubles from 0x1 to 0x800000, so the loop visits all 24 TExtensionBit values in order; a
  // bit added above kExtSubjectDirectoryAttributes would be skipped unless this bound changes.
  for (std::uint32_t bit = kExtAuthorityKeyIdentifier; bit <= kExtSubjectDirectoryAttributes; bit <<= 1) {
    if (!(Included & bit)) continue;
    TElCustomExtension& extension = Fixed(static_cast<TExtensionBit>(bit));
    extension.Clear();
    // TElCustomExtension::Clear empties only OID and Value, so Critical is reset here before the
    // object is reused by the next certificate.
    extension.Critical = false;
  }
  OtherExtensions.clear();
  // Included is zeroed only after the loop has used it to choose what to clear.
  Included = 0;
}

TElCustomExtension& TElCertificateExtensions::Fixed(TExtensionBit bit) {
  // The object is a member of this non-const container, so casting away the const of the shared
  // overload's result yields a reference to a modifiable object.
  return const_cast<TElCustomExtension&>(static_cast<const TElCertificateExtensions&>(*this).Fixed(bit));
}

const TElCustomExtension& TElCertificateExtensions::Fixed(TExtensionBit bit) const {
  switch (bit) {
    case kExtAuthorityKeyIdentifier: return AuthorityKeyIdentifier;
    case kExtSubjectKeyIdentifier: return SubjectKeyIdentifier;
    case kExtKeyUsage: return KeyUsage;
    case kExtPrivateKeyUsagePeriod: return PrivateKeyUsagePeriod;
    case kExtCertificatePolicies: return CertificatePolicies;
    case kExtPolicyMappings: return PolicyMappings;
    case kExtSubjectAlternativeName: return SubjectAlternativeName;
    case kExtIssuerAlternativeName: return IssuerAlternativeName;
    case kExtBasicConstraints: return BasicConstraints;
    case kExtNameConstraints: return NameConstraints;
    case kExtPolicyConstraints: return PolicyConstraints;
    case kExtExtendedKeyUsage: return ExtendedKeyUsage;
    case kExtCRLDistributionPoints: return CRLDistributionPoints;
    case kExtAuthorityInformationAccess: return AuthorityInformationAccess;
    case kExtNetscapeCertType: return NetscapeCertType;
    case kExtNetscapeBaseURL: return NetscapeBaseURL;
    case kExtNetscapeRevokeURL: return NetscapeRevokeURL;
    case kExtNetscapeCARevokeURL: return NetscapeCARevokeURL;
    case kExtNetscapeRenewalURL: return NetscapeRenewalURL;
    case kExtNetscapeCAPolicy: return NetscapeCAPolicy;
    case kExtNetscapeServerName: return NetscapeServerName;
    case kExtNetscapeComment: return NetscapeComment;
    case kExtCommonName: return CommonName;
    case kExtSubjectDirectoryAttributes: return SubjectDirectoryAttributes;
  }
  // A value that is not exactly one bit, e.g. 0x3, matches no case and ends here, returning
  // SubjectDirectoryAttributes.
  return SubjectDirectoryAttributes;  // not reached: every bit has its object
}

}  // namespace kwz::x509
