#pragma once
// Reading one element header (identifier, tag number, length octets), shared
// by the event reader and the tree loaders. Internal to the DER reader.
//
// A Source offers two reads:
//   bool ReadFirstOctet(std::uint8_t& octet)  false, reading nothing, when the input has ended
//   std::uint8_t ReadOctet()                   one octet, or EElASN1ReadError "Invalid ASN1 sequence"

#include <cstdint>

#include "certs/asn1/asn1_error.h"
#include "certs/asn1/bytes.h"

namespace kwz::asn1::detail {

inline constexpr int kMaxDepth = 1000;
inline constexpr std::size_t kMaxTagNumberOctets = 100;
inline constexpr int kMaxLengthOctets = 8;
inline constexpr std::uint8_t kIdentifierInteger = 0x02;
inline constexpr std::uint8_t kIdentifierBitString = 0x03;
inline constexpr std::uint8_t kLongTagNumber = 0x1F;

struct DerHeader {
  std::uint8_t identifier = 0;  // the first octet as read
  bool endOfContents = false;   // the marker 00 00
  std::uint8_t tagClass = 0;    // 0 universal ... 3 private
  bool constructed = false;
  std::uint8_t tagNumber = 0;   // bits 5 to 1 of the identifier octet
  Bytes longTagNumber;          // tag number 31 and above: the number, big-endian
  bool indefinite = false;
  std::int32_t headerLength = 0;    // identifier, tag-number and length octets
  std::uint64_t contentLength = 0;  // without the unused-bits octet of a BIT STRING
  bool hasUnusedBits = false;
  std::uint8_t unusedBits = 0;
};

// Packs base-128 groups (7 bits each, most significant first) into
// ceil(7n/8) big-endian octets.
inline Bytes PackTagNumber(const Bytes& groups) {
  Bytes packed((groups.size() * 7 + 7) / 8, 0);
  std::size_t bit = 0;
  for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
    for (int b = 0; b < 7; ++b, ++bit) {
      if ((*g >> b) & 1) packed[packed.size() - 1 - bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
  }
  return packed;
}

// Reads the header of the next element. Returns false when the input ended
// before the identifier octet. Raises the reader's errors for malformed
// headers and for a content length above maxLength.
template <class Source>
bool ReadDerHeader(Source& source, std::uint64_t maxLength, DerHeader& h) {
  std::uint8_t id = 0;
  if (!source.ReadFirstOctet(id)) return false;
  h.identifier = id;
  h.hasUnusedBits = false;
  h.unusedBits = 0;
  h.indefinite = false;
  h.longTagNumber.clear();

  // identifier 00: the end-of-contents marker 00 00
  if (id == 0x00) {
    if (source.ReadOctet() != 0x00) throw EElASN1Error(kMsgInvalidEndOfContents);
    h.endOfContents = true;
    h.tagClass = 0;
    h.constructed = false;
    h.tagNumber = 0;
    h.headerLength = 2;
    h.contentLength = 0;
    return true;
  }
  h.endOfContents = false;
  h.tagClass = static_cast<std::uint8_t>(id >> 6);
  h.constructed = (id & 0x20) != 0;
  h.tagNumber = static_cast<std::uint8_t>(id & 0x1F);
  std::int32_t tagOctets = 0;

  // tag number 31 and above: base-128 octets, bit 8 set on all but the last
  if (h.tagNumber == kLongTagNumber) {
    Bytes groups;
    std::uint8_t octet = 0;
    do {
      octet = source.ReadOctet();
      groups.push_back(static_cast<std::uint8_t>(octet & 0x7F));
      if ((groups.size() * 7 + 7) / 8 > kMaxTagNumberOctets) throw EElASN1Error(kMsgTagSizeTooLarge);
    } while (octet & 0x80);
    h.longTagNumber = PackTagNumber(groups);
    tagOctets = static_cast<std::int32_t>(groups.size());
  }

  // length octets: short form, indefinite form 80, or 80+k and k octets
  const std::uint8_t first = source.ReadOctet();
  std::uint64_t length = 0;
  std::int32_t lengthOctets = 1;
  if (first < 0x80) {
    length = first;
  } else if (first == 0x80) {
    if (!h.constructed) throw EElASN1Error(kMsgInvalidSequence);
    h.indefinite = true;
  } else {
    const int k = first - 0x80;
    if (k > kMaxLengthOctets) throw EElASN1Error(kMsgBlockSizeTooLarge);
    for (int i = 0; i < k; ++i) length = (length << 8) | source.ReadOctet();
    lengthOctets += k;
  }
  h.headerLength = 1 + tagOctets + lengthOctets;

  // universal BIT STRING: the first content octet counts the unused bits
  if (id == kIdentifierBitString) {
    if (length == 0) throw EElASN1ReadError(kMsgInvalidSize);
    h.unusedBits = source.ReadOctet();
    h.hasUnusedBits = true;
    --length;
  }
  if (length > maxLength) throw EElASN1ReadError(kMsgInvalidSize);
  h.contentLength = length;
  return true;
}

}  // namespace kwz::asn1::detail
