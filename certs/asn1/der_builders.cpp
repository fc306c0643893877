/*
 * Builds DER encodings bottom-up as octet vectors: DerElement joins an identifier, DerLength's
 * length octets and the content, and the typed builders and DerSequence/DerSet call it with fixed
 * universal identifiers over already encoded parts.
 */
#include "certs/asn1/der_builders.h"

namespace kwz::asn1 {
namespace {

ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes Concatenate(const std::vector<Bytes>& list) {
  Bytes all;
  for (const Bytes& item : list) all.insert(all.end(), item.begin(), item.end());
  return all;
}

}  // namespace

Bytes DerLength(std::uint64_t length) {
  // Example: 300 is 0x012C, so the loop leaves 01 2C and the prefix 0x82 makes 82 01 2C.
  if (length < 0x80) return {static_cast<std::uint8_t>(length)};
  Bytes octets;
  for (std::uint64_t v = length; v != 0; v >>= 8) octets.insert(octets.begin(), static_cast<std::uint8_t>(v));
  octets.insert(octets.begin(), static_cast<std::uint8_t>(0x80 + octets.size()));
  return octets;
}

Bytes DerElement(std::uint8_t identifier, ByteView content) {
  Bytes element{identifier};
  const Bytes length = DerLength(content.size());
  element.reserve(1 + length.size() + content.size());
  element.insert(element.end(), length.begin(), length.end());
  element.insert(element.end(), content.begin(), content.end());
  return element;
}

Bytes DerSequence(const std::vector<Bytes>& list) { return DerElement(0x30, Concatenate(list)); }
Bytes DerSet(const std::vector<Bytes>& list) { return DerElement(0x31, Concatenate(list)); }

Bytes DerIntegerFromBytes(ByteView octets, std::uint8_t identifier) {
  // Skips leading zero octets: 00 00 80 leaves first at 2, and since 0x80 has its high bit set the
  // content becomes 00 80.
  std::size_t first = 0;
  while (first < octets.size() && octets[first] == 0x00) ++first;
  Bytes content;
  // An all-zero or empty input gives the single content octet 00.
  if (first == octets.size() || (octets[first] & 0x80)) content.push_back(0x00);
  content.insert(content.end(), octets.begin() + static_cast<std::ptrdiff_t>(first), octets.end());
  return DerElement(identifier, content);
}

Bytes DerIntegerFromUInt32(std::uint32_t value, std::uint8_t identifier) {
  Bytes octets;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto octet = static_cast<std::uint8_t>(value >> shift);
    // Leading zero octets are dropped here; a value of 0 leaves octets empty, and
    // DerIntegerFromBytes turns that into 00.
    if (!octets.empty() || octet != 0) octets.push_back(octet);
  }
  return DerIntegerFromBytes(octets, identifier);
}

Bytes DerOid(ByteView content) { return DerElement(0x06, content); }
Bytes DerPrintableString(std::string_view text) { return DerElement(0x13, AsBytes(text)); }
Bytes DerUtf8String(std::string_view text) { return DerElement(0x0C, AsBytes(text)); }
Bytes DerIa5String(std::string_view text) { return DerElement(0x16, AsBytes(text)); }
Bytes DerNull() { return {0x05, 0x00}; }
Bytes DerOctetString(ByteView octets) { return DerElement(0x04, octets); }
// TRUE is encoded as FF and FALSE as 00, always with length 1.
Bytes DerBoolean(bool value) { return {0x01, 0x01, static_cast<std::uint8_t>(value ? 0xFF : 0x00)}; }

}  // namespace kwz::asn1
