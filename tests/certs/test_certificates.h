#pragma once
// Certificates for the store reader's tests, encoded on the spot: a version 3
// certificate with an RSA key and a SHA-256 with RSA signature (neither is
// checked by anyone), the subject's common name and validity as given.

#include <string>

#include "certs/asn1/bytes.h"

namespace kwz::certs::testing {

// notBefore and notAfter are UTCTime texts ("240305103000Z"). An empty
// commonName leaves the subject without one.
asn1::Bytes TestCertificate(const std::string& commonName, const std::string& notBefore = "240305103000Z",
                            const std::string& notAfter = "260305230000Z");

}  // namespace kwz::certs::testing
