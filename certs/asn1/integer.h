#pragma once
// INTEGER contents of primitive nodes.

#include <cstdint>

#include "certs/asn1/bytes.h"
#include "certs/asn1/simple_tag.h"

namespace kwz::asn1 {

// Identifier 0x02; the content is the octets as given, with 00 put in front
// when the first has its high bit set (leading zero octets stay).
void SetIntegerBytes(TElASN1SimpleTag& node, ByteView octets);
// Identifier 0x02; the value, taken as unsigned, in the fewest big-endian
// octets, with 00 in front when the first is 0x80 or more (0 gives 00).
void SetInt32(TElASN1SimpleTag& node, std::int32_t value);
// The last four content octets, big-endian (the value modulo 2^32); an empty
// content gives 0.
std::uint32_t GetInt32(const TElASN1SimpleTag& node);

}  // namespace kwz::asn1
