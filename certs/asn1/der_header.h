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

// Raise the reader's errors; kept out of line, away from the reading code.
[[noreturn]] void RaiseError(const char* message);
[[noreturn]] void RaiseReadError(const char* message);

inline constexpr int kMaxDepth = 1000;
inline constexpr std::size_t kMaxTagNumberOctets = 100;
inline constexpr int kMaxLengthOctets = 8;
inline constexpr std::uint8_t kIdentifierInteger = 0x02;
inline constexpr std::uint8_t kIdentifierBitString = 0x03;
inline constexpr std::uint8_t kLongTagNumber = 0x1F;

struct DerHeader {
  std::uint8_t identifier = 0;  // the first octet as read; 00 for the end-of-contents marker 00 00
  bool indefinite = false;
  std::uint8_t unusedBits = 0;      // of a universal BIT STRING
  std::int32_t headerLength = 0;    // identifier, tag-number and length octets
  std::uint64_t contentLength = 0;  // without the unused-bits octet of a BIT STRING

  bool EndOfContents() const noexcept { return identifier == 0x00; }
  std::uint8_t TagClass() const noexcept { return static_cast<std::uint8_t>(identifier >> 6); }
  bool Constructed() const noexcept { return (identifier & 0x20) != 0; }
  std::uint8_t TagNumber() const noexcept { return identifier & 0x1F; }  // kLongTagNumber: a long one
  bool LongTag() const noexcept { return TagNumber() == kLongTagNumber; }
  // A universal BIT STRING, whose first content octet counts the unused bits.
  bool HasUnusedBits() const noexcept { return identifier == kIdentifierBitString; }
};

// Packs base-128 groups (7 bits each, most significant first) into
// ceil(7n/8) big-endian octets.
Bytes PackTagNumber(const std::uint8_t* groups, std::size_t count);

// The largest count of base-128 octets whose number packs into
// kMaxTagNumberOctets octets.
inline constexpr std::size_t kMaxTagNumberGroups = (kMaxTagNumberOctets * 8) / 7;

// Reads the header of the next element. Returns false when the input ended
// before the identifier octet. Raises the reader's errors for malformed
// headers and for a content length above maxLength. A long tag number goes
// to longTagNumber (big-endian), which is left alone otherwise.
//
// Works on locals and fills h once at the end: the header's one-octet
// fields may alias the input octets, so writing them early would make every
// later read reload the source's state. For the same reason nothing here
// hands the source to a function that is not inlined.
template <class Source>
bool ReadDerHeader(Source& source, std::uint64_t maxLength, DerHeader& h, Bytes& longTagNumber) {
  std::uint8_t id = 0;
  if (!source.ReadFirstOctet(id)) return false;

  // identifier 00: the end-of-contents marker 00 00
  if (id == 0x00) {
    if (source.ReadOctet() != 0x00) RaiseError(kMsgInvalidEndOfContents);
    h.identifier = 0x00;
    h.indefinite = false;
    h.unusedBits = 0;
    h.headerLength = 2;
    h.contentLength = 0;
    return true;
  }
  const bool constructed = (id & 0x20) != 0;

  std::int32_t tagOctets = 0;
  if ((id & 0x1F) == kLongTagNumber) {
    // tag number 31 and above: base-128 octets, bit 8 set on all but the last
    std::uint8_t groups[kMaxTagNumberGroups];
    std::size_t count = 0;
    std::uint8_t octet = 0;
    do {
      octet = source.ReadOctet();
      if (count == kMaxTagNumberGroups) RaiseError(kMsgTagSizeTooLarge);
      groups[count++] = static_cast<std::uint8_t>(octet & 0x7F);
    } while (octet & 0x80);
    longTagNumber = PackTagNumber(groups, count);
    tagOctets = static_cast<std::int32_t>(count);
  }

  // length octets: short form, indefinite form 80, or 80+k and k octets
  const std::uint8_t first = source.ReadOctet();
  std::uint64_t length = 0;
  std::int32_t lengthOctets = 1;
  bool indefinite = false;
  if (first < 0x80) {
    length = first;
  } else if (first == 0x80) {
    if (!constructed) RaiseError(kMsgInvalidSequence);
    indefinite = true;
  } else {
    const int k = first - 0x80;
    if (k > kMaxLengthOctets) RaiseError(kMsgBlockSizeTooLarge);
    for (int i = 0; i < k; ++i) length = (length << 8) | source.ReadOctet();
    lengthOctets += k;
  }

  // universal BIT STRING: the first content octet counts the unused bits
  std::uint8_t unusedBits = 0;
  if (id == kIdentifierBitString) {
    if (length == 0) RaiseReadError(kMsgInvalidSize);
    unusedBits = source.ReadOctet();
    --length;
  }
  if (length > maxLength) RaiseReadError(kMsgInvalidSize);

  h.identifier = id;
  h.indefinite = indefinite;
  h.unusedBits = unusedBits;
  h.headerLength = 1 + tagOctets + lengthOctets;
  h.contentLength = length;
  return true;
}

}  // namespace kwz::asn1::detail
