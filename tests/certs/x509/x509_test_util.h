#pragma once
// Helpers of the certificate tests: DER pieces of names, extensions and
// keys, and a certificate assembled from parts that a test replaces one at
// a time. Signatures are dummies: nothing here is verified.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "certs/asn1/der_builders.h"
#include "tests/certs/asn1/asn1_test_util.h"

namespace kwz::x509::testing {

using asn1::Bytes;
using asn1::DerElement;
using asn1::DerNull;
using asn1::DerOctetString;
using asn1::DerOid;
using asn1::DerSequence;
using asn1::DerSet;
using asn1::testing::Hex;
using asn1::testing::ToHex;

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }
// Octets as an 8-bit string, and an 8-bit string's octets in hex.
inline std::string Str(const Bytes& octets) { return std::string(octets.begin(), octets.end()); }
inline std::string ToHex(std::string_view text) { return ToHex(Text(text)); }

// The parts one after another. Used instead of chains of std::string +,
// which trip a false -Wrestrict of GCC 12 at -O3.
template <typename... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// OID content octets of the attribute types of the name records.
inline const Bytes kCountry = Hex("55 04 06");
inline const Bytes kState = Hex("55 04 08");
inline const Bytes kLocality = Hex("55 04 07");
inline const Bytes kOrganization = Hex("55 04 0A");
inline const Bytes kOrganizationalUnit = Hex("55 04 0B");
inline const Bytes kCommonName = Hex("55 04 03");
inline const Bytes kEmail = Hex("2A 86 48 86 F7 0D 01 09 01");
inline const Bytes kSerialNumberAttribute = Hex("55 04 05");

inline const Bytes kSha256WithRsa = Hex("2A 86 48 86 F7 0D 01 01 0B");
inline const Bytes kRsaEncryption = Hex("2A 86 48 86 F7 0D 01 01 01");

// AttributeTypeAndValue with the value element as given.
inline Bytes Attribute(const Bytes& type, const Bytes& valueElement) { return DerSequence({DerOid(type), valueElement}); }
inline Bytes Printable(std::string_view text) { return DerElement(0x13, Text(text)); }
inline Bytes Utf8(std::string_view text) { return DerElement(0x0C, Text(text)); }

// A Name of one SET per attribute.
inline Bytes Name(const std::vector<Bytes>& attributes) {
  std::vector<Bytes> sets;
  for (const Bytes& attribute : attributes) sets.push_back(DerSet({attribute}));
  return DerSequence(sets);
}

inline Bytes UtcTime(std::string_view text) { return DerElement(0x17, Text(text)); }
inline Bytes GeneralizedTime(std::string_view text) { return DerElement(0x18, Text(text)); }

inline Bytes AlgorithmIdentifier(const Bytes& oid) { return DerSequence({DerOid(oid), DerNull()}); }

// An RSA SubjectPublicKeyInfo with a 64-octet dummy modulus and exponent 65537.
inline Bytes RsaKeyInfo() {
  Bytes modulus(64, 0x5A);
  modulus[0] = 0xC3;
  const Bytes key = DerSequence({asn1::DerIntegerFromBytes(modulus, 0x02), Hex("02 03 01 00 01")});
  return DerSequence({AlgorithmIdentifier(kRsaEncryption), DerElement(0x03, Concat({Hex("00"), key}))});
}

// Extension ::= SEQUENCE { extnID, critical BOOLEAN (only when true), extnValue }
inline Bytes Extension(const Bytes& oid, const Bytes& value, bool critical = false) {
  if (critical) return DerSequence({DerOid(oid), asn1::DerBoolean(true), DerOctetString(value)});
  return DerSequence({DerOid(oid), DerOctetString(value)});
}

// A version 3 certificate, field by field; an empty field is left out.
struct CertificateParts {
  Bytes version = DerElement(0xA0, Hex("02 01 02"));
  Bytes serial = Hex("02 02 12 34");
  Bytes tbsSignature = AlgorithmIdentifier(kSha256WithRsa);
  Bytes issuer = Name({Attribute(kCountry, Printable("ES")), Attribute(kCommonName, Printable("Kwz Test CA"))});
  Bytes validity = DerSequence({UtcTime("250101000000Z"), UtcTime("350101000000Z")});
  Bytes subject = Name({Attribute(kCountry, Printable("ES")), Attribute(kCommonName, Printable("Ana Test 12345678Z"))});
  Bytes publicKeyInfo = RsaKeyInfo();
  Bytes uniqueIds;  // issuerUniqueID / subjectUniqueID elements, as written
  // Extension elements; none leaves the [3] element out.
  std::vector<Bytes> extensions;
  Bytes signatureAlgorithm = AlgorithmIdentifier(kSha256WithRsa);
  Bytes signature = Hex("03 05 00 0B AD 51 65");

  Bytes Tbs() const {
    Bytes content = Concat({version, serial, tbsSignature, issuer, validity, subject, publicKeyInfo, uniqueIds});
    if (!extensions.empty()) {
      const Bytes list = DerElement(0xA3, DerSequence(extensions));
      content.insert(content.end(), list.begin(), list.end());
    }
    return DerElement(0x30, content);
  }
  Bytes Build() const { return DerSequence({Tbs(), signatureAlgorithm, signature}); }
};

// Base64 (RFC 4648) of octets, lines of 64 characters ended by CRLF.
inline std::string Base64Lines(const Bytes& octets) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t column = 0;
  for (std::size_t i = 0; i < octets.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint32_t>(octets[i]) << 16 |
                            (i + 1 < octets.size() ? octets[i + 1] << 8 : 0) | (i + 2 < octets.size() ? octets[i + 2] : 0);
    const char group[4] = {kAlphabet[n >> 18 & 63], kAlphabet[n >> 12 & 63],
                           i + 1 < octets.size() ? kAlphabet[n >> 6 & 63] : '=', i + 2 < octets.size() ? kAlphabet[n & 63] : '='};
    for (char c : group) {
      text += c;
      if (++column == 64) {
        text += "\r\n";
        column = 0;
      }
    }
  }
  return text;
}

// Each octet of the text followed by a zero octet.
inline Bytes Utf16Le(std::string_view text) {
  Bytes out;
  for (char c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

}  // namespace kwz::x509::testing
