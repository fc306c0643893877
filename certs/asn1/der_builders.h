#pragma once
// Builders of single DER elements as octet strings, for writers that
// assemble names and serial numbers.

#include <cstdint>
#include <string_view>
#include <vector>

#include "certs/asn1/bytes.h"

namespace kwz::asn1 {

// Length octets: below 128 one octet; otherwise 0x80 + k and the length in
// k big-endian octets, k as small as possible.
Bytes DerLength(std::uint64_t length);
// The identifier octet, the length octets, the content.
Bytes DerElement(std::uint8_t identifier, ByteView content);
// SEQUENCE (0x30) / SET (0x31) of the encodings, in list order.
Bytes DerSequence(const std::vector<Bytes>& list);
Bytes DerSet(const std::vector<Bytes>& list);
// An INTEGER from big-endian octets: leading 00 octets removed, 00 when none
// is left, 00 put in front when the first is 0x80 or more. Callers pass 0x02.
Bytes DerIntegerFromBytes(ByteView octets, std::uint8_t identifier);
Bytes DerIntegerFromUInt32(std::uint32_t value, std::uint8_t identifier);
// An OBJECT IDENTIFIER from its already encoded body.
Bytes DerOid(ByteView content);
Bytes DerPrintableString(std::string_view text);
Bytes DerUtf8String(std::string_view text);
Bytes DerIa5String(std::string_view text);
Bytes DerNull();
Bytes DerOctetString(ByteView octets);
Bytes DerBoolean(bool value);

}  // namespace kwz::asn1
