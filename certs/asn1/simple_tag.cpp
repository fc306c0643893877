/*
 * Each encoding method passes the whole node to the shared detail encoder, so length, buffer and
 * stream encodings come from one place.
 */
#include "certs/asn1/simple_tag.h"

#include "certs/asn1/der_encoder.h"

namespace kwz::asn1 {

std::int64_t TElASN1SimpleTag::EncodedLength() const { return detail::EncodedLengthOf(*this); }

bool TElASN1SimpleTag::EncodeToBytes(std::uint8_t* buffer, std::int64_t& size) const {
  return detail::EncodeNodeToBytes(*this, buffer, size);
}

void TElASN1SimpleTag::EncodeToStream(Stream& stream) const { detail::EncodeNodeToStream(*this, stream); }

}  // namespace kwz::asn1
