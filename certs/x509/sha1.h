#pragma once
// SHA-1 (FIPS 180) of an octet string, for certificate fingerprints.

#include <array>
#include <cstdint>

#include "certs/asn1/bytes.h"

namespace kwz::x509 {

std::array<std::uint8_t, 20> Sha1(asn1::ByteView data);

}  // namespace kwz::x509
