#pragma once
// Writing node trees as DER (or in the indefinite form where a node asks for
// it). Internal to the DER reader and writer: the public entry points are the
// nodes' EncodedLength, EncodeToBytes and EncodeToStream.

#include <cstdint>

#include "certs/asn1/custom_tag.h"
#include "runtime/stream.h"

namespace kwz::asn1::detail {

std::int64_t EncodedLengthOf(const TElASN1CustomTag& node);
bool EncodeNodeToBytes(const TElASN1CustomTag& node, std::uint8_t* buffer, std::int64_t& size);
void EncodeNodeToStream(const TElASN1CustomTag& node, Stream& stream);

}  // namespace kwz::asn1::detail
