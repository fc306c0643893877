#pragma once
// The part that MD5 and SHA-1 share: the message in 64-octet blocks, then
// the tail padded with the 0x80 marker, zeros and the message's length in
// bits (in the digest's byte order) to one or two more blocks.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "certs/asn1/bytes.h"

namespace kwz::x509::detail {

enum class LengthOrder { kLittleEndian, kBigEndian };

// Calls compress(block) for every 64-octet block of data and of its padding.
template <class Compress>
void CompressPadded(asn1::ByteView data, LengthOrder order, Compress compress) {
  const std::size_t whole = data.size() / 64 * 64;
  for (std::size_t i = 0; i < whole; i += 64) compress(data.data() + i);

  std::uint8_t tail[128] = {};
  const std::size_t rest = data.size() - whole;
  if (rest > 0) std::memcpy(tail, data.data() + whole, rest);
  tail[rest] = 0x80;
  const std::size_t tailSize = rest < 56 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
  for (int i = 0; i < 8; ++i) {
    const std::size_t at = order == LengthOrder::kLittleEndian ? tailSize - 8 + i : tailSize - 1 - i;
    tail[at] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  for (std::size_t i = 0; i < tailSize; i += 64) compress(tail + i);
}

}  // namespace kwz::x509::detail
