#pragma once
// MD5 (RFC 1321) of an octet string, for certificate fingerprints.

#include <array>
#include <cstdint>

#include "certs/asn1/bytes.h"

namespace kwz::x509 {

std::array<std::uint8_t, 16> Md5(asn1::ByteView data);

}  // namespace kwz::x509
