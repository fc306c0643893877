#pragma once
// The lines certinfo prints for a loaded certificate.

#include <cstdint>
#include <string>

#include "certs/asn1/bytes.h"
#include "certs/x509/x509_certificate.h"

namespace kwz::certinfo {

// "key: value" lines, one per field, each ended by a line feed (see main.cpp).
std::string CertificateReport(const x509::TElX509Certificate& certificate);

// Helpers of the report, exposed for its lines' formats.
std::string DottedOid(asn1::ByteView content);      // "1.2.840.113549.1.1.11"
std::string DateTimeText(x509::TDateTime value);    // "YYYY-MM-DD hh:mm:ss.zzz"
std::string EscapedText(std::string_view octets);   // printable ASCII, others \xNN
std::string LowerHex(asn1::ByteView octets);

}  // namespace kwz::certinfo
