/*
 * Matches each certificate extension's OID against a fixed table of recognised types and files it
 * into the certificate's TElCertificateExtensions. A match sets the type's Included bit and fills
 * that type's single object; any other type gets a new entry in OtherExtensions. Every extension
 * is decoded with the shared scratch_ tree, and the strict flag matters only for rows marked
 * strict.
 */
#include "certs/x509/extension_reader.h"

#include <algorithm>
#include <initializer_list>

#include "certs/x509/node_reading.h"
#include "certs/x509/x509_error.h"

namespace kwz::x509 {

namespace {

struct RecognisedExtension {
  std::initializer_list<std::uint8_t> oid;
  // Several rows share a bit, so two OIDs can fill the same object.
  TExtensionBit bit;
  // Must not be marked critical when the reader is strict.
  bool strict;
};

// 2.16.840.1.113730.1.n
#define KWZ_NETSCAPE_OID(n) {0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01, n}

// The table is searched linearly from the top, and the first OID match wins.
const RecognisedExtension kRecognised[] = {
    {{0x55, 0x1D, 0x23}, kExtAuthorityKeyIdentifier, true},  // 2.5.29.35
    {{0x55, 0x1D, 0x01}, kExtAuthorityKeyIdentifier, true},  // 2.5.29.1
    {{0x55, 0x1D, 0x0E}, kExtSubjectKeyIdentifier, true},    // 2.5.29.14
    {{0x55, 0x1D, 0x0F}, kExtKeyUsage, false},               // 2.5.29.15
    {{0x55, 0x1D, 0x10}, kExtPrivateKeyUsagePeriod, false},  // 2.5.29.16
    {{0x55, 0x1D, 0x20}, kExtCertificatePolicies, false},    // 2.5.29.32
    {{0x55, 0x1D, 0x21}, kExtPolicyMappings, true},          // 2.5.29.33
    {{0x55, 0x1D, 0x11}, kExtSubjectAlternativeName, false}, // 2.5.29.17
    {{0x55, 0x1D, 0x12}, kExtIssuerAlternativeName, false},  // 2.5.29.18
    {{0x55, 0x1D, 0x13}, kExtBasicConstraints, false},       // 2.5.29.19
    {{0x55, 0x1D, 0x0A}, kExtBasicConstraints, false},       // 2.5.29.10
    {{0x55, 0x1D, 0x1E}, kExtNameConstraints, false},        // 2.5.29.30
    {{0x55, 0x1D, 0x24}, kExtPolicyConstraints, false},      // 2.5.29.36
    {{0x55, 0x1D, 0x25}, kExtExtendedKeyUsage, false},       // 2.5.29.37
    {{0x55, 0x1D, 0x1F}, kExtCRLDistributionPoints, false},  // 2.5.29.31
    {{0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x01, 0x01}, kExtAuthorityInformationAccess, true},  // 1.3.6.1.5.5.7.1.1
    {KWZ_NETSCAPE_OID(0x01), kExtNetscapeCertType, false},
    {KWZ_NETSCAPE_OID(0x02), kExtNetscapeBaseURL, false},
    {KWZ_NETSCAPE_OID(0x03), kExtNetscapeRevokeURL, false},
    {KWZ_NETSCAPE_OID(0x04), kExtNetscapeCARevokeURL, false},
    {KWZ_NETSCAPE_OID(0x07), kExtNetscapeRenewalURL, false},
    {KWZ_NETSCAPE_OID(0x08), kExtNetscapeCAPolicy, false},
    {KWZ_NETSCAPE_OID(0x0C), kExtNetscapeServerName, false},
    {KWZ_NETSCAPE_OID(0x0D), kExtNetscapeComment, false},
    {{0x55, 0x04, 0x03}, kExtCommonName, false},               // 2.5.4.3
    {{0x55, 0x1D, 0x09}, kExtSubjectDirectoryAttributes, false},  // 2.5.29.9
};

#undef KWZ_NETSCAPE_OID

}  // namespace

void TElExtensionReader::ReadExtension(asn1::ByteView oid, bool critical, asn1::ByteView value) {
  const auto row = std::ranges::find_if(kRecognised, [&](const RecognisedExtension& r) {
    return der::SameOid(oid, r.oid);
  });
  TElCustomExtension* extension;
  if (row == std::end(kRecognised)) {
    extension = extensions_.OtherExtensions.emplace_back(std::make_unique<TElCustomExtension>()).get();
  } else {
    // The Included bit is set before the strict check, so it stays set when the check throws.
    extensions_.Included |= row->bit;
    if (row->strict && strict_ && critical) throw EElCertificateError(kMsgNonCriticalMarkedCritical);
    extension = &extensions_.Fixed(row->bit);
  }
  // These are set whether or not the object was just created, so a recurring type replaces the
  // earlier values. SetOID records the OID as read, so a row that shares its bit keeps the OID it
  // came with.
  extension->Critical = critical;
  extension->SetValue(value, scratch_);
  extension->SetOID(oid);
}

}  // namespace kwz::x509
