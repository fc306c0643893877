#pragma once
// Octet strings as the DER reader and writer pass them around.

#include <cstdint>
#include <span>
#include <vector>

namespace kwz::asn1 {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

}  // namespace kwz::asn1
