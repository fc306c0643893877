/*
 * Out-of-line throwers of the reader's errors, and the packing of long tag numbers.
 */
#include "certs/asn1/der_header.h"

namespace kwz::asn1::detail {

void RaiseError(const char* message) { throw EElASN1Error(message); }
void RaiseReadError(const char* message) { throw EElASN1ReadError(message); }

Bytes PackTagNumber(const std::uint8_t* groups, std::size_t count) {
  Bytes packed((count * 7 + 7) / 8, 0);
  std::size_t bit = 0;
  // Walks the groups from the last, filling bits from the low end: groups 01 48 pack to 00 C8.
  for (std::size_t i = count; i-- > 0;) {
    for (int b = 0; b < 7; ++b, ++bit) {
      if ((groups[i] >> b) & 1) packed[packed.size() - 1 - bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
  }
  return packed;
}

}  // namespace kwz::asn1::detail
