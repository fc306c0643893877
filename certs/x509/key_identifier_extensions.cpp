/*
 * Decodes the authority and subject key identifier extension values into the fields declared with
 * them. Each Decode receives the parsed value from TElCustomExtension, reads it through the der
 * helpers and returns false on a shape it does not accept. Each Clear runs the base Clear before
 * emptying its own fields.
 */
#include "certs/x509/key_identifier_extensions.h"

#include "certs/x509/node_reading.h"

namespace kwz::x509 {

namespace {
constexpr std::uint8_t kOidSubjectKeyIdentifier[] = {0x55, 0x1D, 0x0E};  // 2.5.29.14
}

void TElAuthorityKeyIdentifierExtension::Clear() {
  TElCustomExtension::Clear();
  KeyIdentifier.clear();
  AuthorityCertIssuer.Clear();
  AuthorityCertSerial.clear();
}

// Fields are matched by identifier, so they may come in any order and a repeated one overwrites
// the earlier. Any other element fails the decode, and whatever was read before it is kept.
bool TElAuthorityKeyIdentifierExtension::Decode(const ParsedValue& value) {
  const auto* sequence = der::Constructed(value.element, der::kSequence);
  if (sequence == nullptr) return false;
  for (int i = 0; i < sequence->ChildCount(); ++i) {
    const asn1::TElASN1CustomTag* field = sequence->ChildAt(i);
    // keyIdentifier [0] KeyIdentifier
    if (const auto* key = der::Primitive(field, der::ContextPrimitive(0))) {
      KeyIdentifier = der::Content(*key);
      continue;
    }
    // ... or an explicit [0] holding the OCTET STRING
    if (const auto* wrapped = der::Constructed(field, der::ContextConstructed(0))) {
      const auto* key = der::Primitive(wrapped->ChildAt(0), der::kOctetString);
      if (key == nullptr) return false;
      KeyIdentifier = der::Content(*key);
      continue;
    }
    // authorityCertIssuer [1] GeneralNames
    if (const auto* issuer = der::Constructed(field, der::ContextConstructed(1))) {
      // The result of LoadFromTag is ignored, so GeneralNames elements it drops do not fail the
      // extension.
      AuthorityCertIssuer.LoadFromTag(*issuer, true);
      continue;
    }
    // authorityCertSerialNumber [2] CertificateSerialNumber
    if (const auto* serial = der::Primitive(field, der::ContextPrimitive(2))) {
      const ByteView octets = der::ContentView(*serial);
      // The octets are copied in reverse, so serial octets 01 02 03 are stored as 03 02 01.
      AuthorityCertSerial.assign(octets.rbegin(), octets.rend());
      continue;
    }
    return false;
  }
  return true;
}

TElSubjectKeyIdentifierExtension::TElSubjectKeyIdentifierExtension()
    : TElCustomExtension(kOidSubjectKeyIdentifier) {}

void TElSubjectKeyIdentifierExtension::Clear() {
  TElCustomExtension::Clear();
  KeyIdentifier.clear();
}

bool TElSubjectKeyIdentifierExtension::Decode(const ParsedValue& value) {
  const auto* key = der::Primitive(value.element, der::kOctetString);
  if (key == nullptr) return false;
  KeyIdentifier = der::Content(*key);
  return true;
}

}  // namespace kwz::x509
