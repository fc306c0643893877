/*
 * Builds small DER-encoded X.509 certificates for the store tests from nested builder calls.
 * Helpers wrap a name attribute in its SET and SEQUENCE, add the unused-bits octet to a BIT STRING
 * and tag UTCTime text. TestCertificate puts these together into the to-be-signed part and wraps
 * that in the outer certificate.
 */
#include "tests/certs/test_certificates.h"

#include "certs/asn1/der_builders.h"

namespace kwz::certs::testing {
namespace {

using asn1::Bytes;

const Bytes kSha256WithRsa{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B};  // 1.2.840.113549.1.1.11
const Bytes kRsaEncryption{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};  // 1.2.840.113549.1.1.1
const Bytes kCommonName{0x55, 0x04, 0x03};                                         // 2.5.4.3
const Bytes kOrganization{0x55, 0x04, 0x0A};                                       // 2.5.4.10

Bytes Attribute(const Bytes& type, const std::string& value) {
  // Each attribute forms its own relative distinguished name: a SET holding one type-and-value
  // SEQUENCE.
  return asn1::DerSet({asn1::DerSequence({asn1::DerOid(type), asn1::DerUtf8String(value)})});
}

Bytes BitString(const Bytes& content) {
  // A leading zero says no bits of the last octet are unused, because the key and signature here
  // are whole octets.
  Bytes withUnusedBits{0x00};
  withUnusedBits.insert(withUnusedBits.end(), content.begin(), content.end());
  // 0x03 is the universal BIT STRING tag.
  return asn1::DerElement(0x03, withUnusedBits);
}

// 0x17 is the UTCTime tag; the text goes in as given and is not checked.
Bytes UtcTime(const std::string& text) { return asn1::DerElement(0x17, Bytes(text.begin(), text.end())); }

}  // namespace

Bytes TestCertificate(const std::string& commonName, const std::string& notBefore, const std::string& notAfter) {
  const Bytes signatureAlgorithm = asn1::DerSequence({asn1::DerOid(kSha256WithRsa), asn1::DerNull()});
  const Bytes issuer = asn1::DerSequence({Attribute(kCommonName, "KWZ PRUEBAS CA")});
  std::vector<Bytes> subjectAttributes{Attribute(kOrganization, "Pruebas")};
  // With an empty name the subject carries only the organization attribute.
  if (!commonName.empty()) subjectAttributes.push_back(Attribute(kCommonName, commonName));
  // The modulus is 64 filler octets, not a real key.
  const Bytes modulus = asn1::DerIntegerFromBytes(Bytes(64, 0xC5), 0x02);
  const Bytes publicKey = asn1::DerSequence({modulus, asn1::DerIntegerFromUInt32(65537, 0x02)});
  // Fields follow the X.509 TBSCertificate order: version, serial, signature algorithm, issuer,
  // validity, subject, key info.
  const Bytes tbs = asn1::DerSequence({
      asn1::DerElement(0xA0, asn1::DerIntegerFromUInt32(2, 0x02)),  // version 3
      asn1::DerIntegerFromUInt32(0x1234, 0x02),
      signatureAlgorithm,
      issuer,
      asn1::DerSequence({UtcTime(notBefore), UtcTime(notAfter)}),
      asn1::DerSequence(subjectAttributes),
      asn1::DerSequence({asn1::DerSequence({asn1::DerOid(kRsaEncryption), asn1::DerNull()}), BitString(publicKey)}),
  });
  // The outer SEQUENCE repeats the signature algorithm after the to-be-signed part, as X.509
  // requires, followed by 64 filler signature octets.
  return asn1::DerSequence({tbs, signatureAlgorithm, BitString(Bytes(64, 0x5A))});
}

}  // namespace kwz::certs::testing
