/*
 * Decodes the single-string Netscape extensions and the common name extension. Each subclass only
 * supplies its OID to the shared constructor, and all of them use TElNetscapeString::Decode.
 */
#include "certs/x509/netscape_string_extensions.h"

#include "certs/x509/node_reading.h"

namespace kwz::x509 {

namespace {

// 2.16.840.1.113730.1.n
#define KWZ_NETSCAPE_OID(n) {0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01, n}
// Each constant is nine octets: the shared Netscape arc followed by the number n given to the
// macro.
constexpr std::uint8_t kOidBaseUrl[] = KWZ_NETSCAPE_OID(0x02);
constexpr std::uint8_t kOidRevocationUrl[] = KWZ_NETSCAPE_OID(0x03);
constexpr std::uint8_t kOidCaRevocationUrl[] = KWZ_NETSCAPE_OID(0x04);
constexpr std::uint8_t kOidRenewalUrl[] = KWZ_NETSCAPE_OID(0x07);
constexpr std::uint8_t kOidCaPolicyUrl[] = KWZ_NETSCAPE_OID(0x08);
constexpr std::uint8_t kOidSslServerName[] = KWZ_NETSCAPE_OID(0x0C);
constexpr std::uint8_t kOidComment[] = KWZ_NETSCAPE_OID(0x0D);
#undef KWZ_NETSCAPE_OID
constexpr std::uint8_t kOidCommonName[] = {0x55, 0x04, 0x03};  // 2.5.4.3

}  // namespace

bool TElNetscapeString::Decode(const ParsedValue& value) {
  if (!value.parsed) return false;
  // The three string types are tried in turn, and at most one can match the element's identifier.
  // If none matches, Content keeps what it held and the decode still succeeds.
  for (std::uint8_t type : {der::kPrintableString, der::kIa5String, der::kVisibleString}) {
    if (const auto* string = der::Primitive(value.element, type)) Content = der::ContentText(*string);
  }
  return true;
}

TElNetscapeBaseURL::TElNetscapeBaseURL() : TElNetscapeString(kOidBaseUrl) {}
TElNetscapeRevokeURL::TElNetscapeRevokeURL() : TElNetscapeString(kOidRevocationUrl) {}
TElNetscapeCARevokeURL::TElNetscapeCARevokeURL() : TElNetscapeString(kOidCaRevocationUrl) {}
TElNetscapeRenewalURL::TElNetscapeRenewalURL() : TElNetscapeString(kOidRenewalUrl) {}
TElNetscapeCAPolicy::TElNetscapeCAPolicy() : TElNetscapeString(kOidCaPolicyUrl) {}
TElNetscapeServerName::TElNetscapeServerName() : TElNetscapeString(kOidSslServerName) {}
TElNetscapeComment::TElNetscapeComment() : TElNetscapeString(kOidComment) {}
TElCommonName::TElCommonName() : TElNetscapeString(kOidCommonName) {}

}  // namespace kwz::x509
