/*
 * Decodes the key usage, extended key usage, private key usage period and Netscape certificate
 * type values into flags, OID lists and times. Each class passes its OID from the anonymous
 * namespace to TElCustomExtension. Each overrides Clear, which runs the base Clear first, and
 * Decode, which reads the parsed value through the der helpers and returns false when the outer
 * element has the wrong identifier. The two BIT STRING decoders share BitOctet, so a short content
 * gives cleared flags instead of a read past its end.
 */
#include "certs/x509/key_usage_extensions.h"

#include <algorithm>

#include "certs/x509/node_reading.h"
#include "runtime/exception.h"

namespace kwz::x509 {

namespace {

constexpr std::uint8_t kOidKeyUsage[] = {0x55, 0x1D, 0x0F};               // 2.5.29.15
constexpr std::uint8_t kOidExtendedKeyUsage[] = {0x55, 0x1D, 0x25};       // 2.5.29.37
constexpr std::uint8_t kOidPrivateKeyUsagePeriod[] = {0x55, 0x1D, 0x10};  // 2.5.29.16
constexpr std::uint8_t kOidNetscapeCertType[] = {0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01, 0x01};

// id-kp: 1.3.6.1.5.5.7.3, followed by the purpose number.
constexpr std::uint8_t kKeyPurposePrefix[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03};

// The octet at index of a BIT STRING's content (index 0 is the unused-bits
// octet), 0 past the end.
std::uint8_t BitOctet(ByteView content, std::size_t index) { return index < content.size() ? content[index] : 0; }

}  // namespace

TElKeyUsageExtension::TElKeyUsageExtension() : TElCustomExtension(kOidKeyUsage) {}

void TElKeyUsageExtension::Clear() {
  TElCustomExtension::Clear();
  DigitalSignature = NonRepudiation = KeyEncipherment = DataEncipherment = KeyAgreement = false;
  KeyCertSign = CRLSign = EncipherOnly = DecipherOnly = false;
}

bool TElKeyUsageExtension::Decode(const ParsedValue& value) {
  const auto* bits = der::Primitive(value.element, der::kBitString);
  if (bits == nullptr) return false;
  // The unused-bits octet is not consulted, and bits are read only from the first and second
  // octets after it. For content 07 86, first is 0x86, which sets DigitalSignature, KeyCertSign
  // and CRLSign, and DecipherOnly stays false because there is no third octet.
  const std::uint8_t first = BitOctet(der::ContentView(*bits), 1);
  DigitalSignature = first & 0x80;
  NonRepudiation = first & 0x40;
  KeyEncipherment = first & 0x20;
  DataEncipherment = first & 0x10;
  KeyAgreement = first & 0x08;
  KeyCertSign = first & 0x04;
  CRLSign = first & 0x02;
  EncipherOnly = first & 0x01;
  DecipherOnly = BitOctet(der::ContentView(*bits), 2) & 0x80;
  return true;
}

TElExtendedKeyUsageExtension::TElExtendedKeyUsageExtension() : TElCustomExtension(kOidExtendedKeyUsage) {}

void TElExtendedKeyUsageExtension::Clear() {
  TElCustomExtension::Clear();
  ServerAuthentication = ClientAuthentication = CodeSigning = EmailProtection = TimeStamping = OCSPSigning = false;
  CustomUsages.clear();
}

bool TElExtendedKeyUsageExtension::Decode(const ParsedValue& value) {
  const auto* sequence = der::Constructed(value.element, der::kSequence);
  if (sequence == nullptr) return false;
  for (int i = 0; i < sequence->ChildCount(); ++i) {
    // KeyPurposeId ::= OBJECT IDENTIFIER
    const auto* purpose = der::Primitive(sequence->ChildAt(i), der::kObjectIdentifier);
    if (purpose == nullptr) {
      RejectIfCritical();
      continue;
    }
    const ByteView oid = der::ContentView(*purpose);
    // A purpose counts as known only when its content is the seven id-kp octets plus exactly one
    // more. Otherwise the switch sees 0 and the OID goes to CustomUsages. For 2B 06 01 05 05 07 03
    // 01 the last octet 1 sets ServerAuthentication. id-kp purposes numbered outside 1-4, 8 and 9
    // also end up in CustomUsages.
    const bool known = oid.size() == sizeof kKeyPurposePrefix + 1 &&
                       std::ranges::equal(oid.first(sizeof kKeyPurposePrefix), kKeyPurposePrefix);
    switch (known ? oid.back() : 0) {
      case 1: ServerAuthentication = true; break;
      case 2: ClientAuthentication = true; break;
      case 3: CodeSigning = true; break;
      case 4: EmailProtection = true; break;
      case 8: TimeStamping = true; break;
      case 9: OCSPSigning = true; break;
      default: CustomUsages.emplace_back(oid.begin(), oid.end()); break;
    }
  }
  return true;
}

TElPrivateKeyUsagePeriodExtension::TElPrivateKeyUsagePeriodExtension()
    : TElCustomExtension(kOidPrivateKeyUsagePeriod) {}

void TElPrivateKeyUsagePeriodExtension::Clear() {
  TElCustomExtension::Clear();
  NotBefore = NotAfter = 0;
}

bool TElPrivateKeyUsagePeriodExtension::Decode(const ParsedValue& value) {
  const auto* sequence = der::Constructed(value.element, der::kSequence);
  if (sequence == nullptr) return false;
  // The try covers the whole loop, so a conversion failure on notAfter keeps a notBefore already
  // stored. The two fields may come in any order, and a repeated one replaces the earlier.
  try {
    for (int i = 0; i < sequence->ChildCount(); ++i) {
      const asn1::TElASN1CustomTag* field = sequence->ChildAt(i);
      // notBefore [0] GeneralizedTime
      if (const auto* notBefore = der::Primitive(field, der::ContextPrimitive(0))) {
        NotBefore = GeneralizedTimeToDateTime(der::ContentText(*notBefore));
        continue;
      }
      // notAfter [1] GeneralizedTime
      if (const auto* notAfter = der::Primitive(field, der::ContextPrimitive(1))) {
        NotAfter = GeneralizedTimeToDateTime(der::ContentText(*notAfter));
        continue;
      }
      return false;
    }
  } catch (const EConvertError&) {
    return false;  // a date or time out of range is a malformed part
  }
  return true;
}

TElNetscapeCertTypeExtension::TElNetscapeCertTypeExtension() : TElCustomExtension(kOidNetscapeCertType) {}

void TElNetscapeCertTypeExtension::Clear() {
  TElCustomExtension::Clear();
  CertType = 0;
}

bool TElNetscapeCertTypeExtension::Decode(const ParsedValue& value) {
  const auto* bits = der::Primitive(value.element, der::kBitString);
  if (bits == nullptr) return false;
  static constexpr std::uint8_t kFlags[][2] = {{0x80, 0x01}, {0x40, 0x02}, {0x20, 0x04}, {0x10, 0x08},
                                               {0x04, 0x10}, {0x02, 0x20}, {0x01, 0x40}};
  const std::uint8_t octet = BitOctet(der::ContentView(*bits), 1);
  // Each row pairs a mask, tested on the first octet after the unused-bits octet, with the flag
  // ORed into CertType when that bit is set.
  for (const auto& [bit, flag] : kFlags) {
    if (octet & bit) CertType |= flag;
  }
  return true;
}

}  // namespace kwz::x509
