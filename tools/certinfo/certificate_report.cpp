/*
 * Formats a loaded X.509 certificate as "key: value" lines. Four helpers turn raw values into
 * text: OID content octets into dotted numbers, a fractional day count into a timestamp, arbitrary
 * octets into printable ASCII with \xNN escapes, and bytes into lowercase hex. CertificateReport
 * reads the certificate's accessors in a fixed order and appends one line per field through Line.
 * Issuer and subject each expand into seven prefixed name lines, and each entry of OtherExtensions
 * adds an "other" line.
 */
#include "tools/certinfo/certificate_report.h"

#include <cmath>
#include <cstdio>

#include "certs/x509/algorithm_identifier.h"
#include "certs/x509/certificate_extensions.h"
#include "certs/x509/tbs_certificate.h"

namespace kwz::certinfo {

// Subidentifiers are base-128, with the high bit set on every octet but the last. For 2A 86 48:
// 0x2A=42 is below 80, so it reads "1.2"; then 6<<7|0x48 = 840 gives "1.2.840". A first value of
// 100 gives "2.20". Unfinished trailing octets are dropped, and empty content yields "".
std::string DottedOid(asn1::ByteView content) {
  std::string text;
  std::uint64_t arc = 0;
  bool first = true;
  for (std::uint8_t octet : content) {
    arc = arc << 7 | (octet & 0x7F);
    if (octet & 0x80) continue;
    if (first) {
      // The first subidentifier holds the first two arcs: X * 40 + Y.
      const std::uint64_t top = arc < 80 ? arc / 40 : 2;
      text = std::to_string(top);
      text += '.';
      text += std::to_string(arc - top * 40);
      first = false;
    } else {
      text += '.';
      text += std::to_string(arc);
    }
    arc = 0;
  }
  return text;
}

// The value counts days, with the time of day as the fraction. 25569.5 gives 1970-01-01
// 12:00:00.000. -0.25 gives remainder -21600000, which is corrected to 64800000 on day -1:
// 1899-12-29 18:00:00.000.
std::string DateTimeText(x509::TDateTime value) {
  // Milliseconds since 30 December 1899, rounded; the day part by floor, so
  // that dates before 1899 (negative values) read the same way.
  const auto total = static_cast<long long>(std::llround(value * 86400000.0));
  long long days = total / 86400000;
  long long milliseconds = total % 86400000;
  if (milliseconds < 0) {
    milliseconds += 86400000;
    --days;
  }
  // Civil date from a day count relative to 1970-01-01 (proleptic Gregorian).
  const long long z = days - 25569 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
  // mp counts months from March (0) to February (11). January and February belong to the next
  // civil year, hence the +1.
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld", year, month, day,
                milliseconds / 3600000, milliseconds / 60000 % 60, milliseconds / 1000 % 60, milliseconds % 1000);
  return text;
}

// The backslash is escaped too, so every "\x" in the output starts an escape. UTF-8 "ó" (C3 B3)
// becomes "\xc3\xb3".
std::string EscapedText(std::string_view octets) {
  std::string text;
  for (char c : octets) {
    const auto octet = static_cast<unsigned char>(c);
    if (octet >= 0x20 && octet <= 0x7E && octet != '\\') {
      text += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", octet);
      text += escape;
    }
  }
  return text;
}

// Two digits per octet with no separator; empty input gives "".
std::string LowerHex(asn1::ByteView octets) {
  std::string text;
  char two[3];
  for (std::uint8_t octet : octets) {
    std::snprintf(two, sizeof two, "%02x", octet);
    text += two;
  }
  return text;
}

namespace {

void Line(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(": ").append(value).append("\n");
}

// All seven fields are printed in fixed order, even when empty, so every report carries the same
// keys, such as "issuer.commonName".
void NameLines(std::string& out, const char* prefix, const x509::TElNameRecord& record) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"countryName", &record.countryName},
      {"stateOrProvinceName", &record.stateOrProvinceName},
      {"localityName", &record.localityName},
      {"organizationName", &record.organizationName},
      {"organizationalUnitName", &record.organizationalUnitName},
      {"commonName", &record.commonName},
      {"emailAddress", &record.emailAddress},
  };
  for (const auto& [field, value] : fields) {
    std::string key = prefix;
    key += '.';
    key += field;
    Line(out, key, EscapedText(*value));
  }
}

}  // namespace

std::string CertificateReport(const x509::TElX509Certificate& c) {
  std::string out;
  const x509::TElTBSCertificate& tbs = c.TBSCertificate();
  Line(out, "version", std::to_string(c.Version()));
  Line(out, "serial", LowerHex(c.SerialNumber()));
  Line(out, "serialAdjusted", c.SerialNumberAdjusted() ? "true" : "false");
  // A missing algorithm still prints its line with an empty value, keeping the key set fixed.
  Line(out, "signatureAlgorithm", c.SignatureAlgorithm() ? DottedOid(c.SignatureAlgorithm()->AlgorithmOID()) : "");
  Line(out, "tbsSignatureAlgorithm", tbs.TBSSignatureAlgorithm ? DottedOid(tbs.TBSSignatureAlgorithm->AlgorithmOID()) : "");
  NameLines(out, "issuer", c.IssuerRecord());
  NameLines(out, "subject", c.SubjectRecord());
  Line(out, "notBefore", DateTimeText(c.NotBefore()));
  Line(out, "notAfter", DateTimeText(c.NotAfter()));
  Line(out, "publicKeyAlgorithm", std::to_string(c.PublicKeyAlgorithm()));
  Line(out, "publicKeyBytes", std::to_string(c.PublicKeyBytes().size()));
  char included[16];
  // The mask prints as "0x" plus eight hex digits, which fits the 16-byte buffer.
  std::snprintf(included, sizeof included, "0x%08x", static_cast<unsigned>(c.Extensions().Included));
  Line(out, "extensions", included);
  // Each entry gives its OID in dotted form and its critical flag.
  for (const auto& other : c.Extensions().OtherExtensions) {
    std::string value = DottedOid(other->GetOID());
    value += other->Critical ? " critical=true" : " critical=false";
    Line(out, "other", value);
  }
  Line(out, "selfSigned", c.IsSelfSigned() ? "true" : "false");
  const auto sha1 = c.FingerprintSHA1();
  Line(out, "sha1", LowerHex(sha1));
  return out;
}

}  // namespace kwz::certinfo
