// The seven-field name records: which attribute fills which field, and the
// BMPString conversion to UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "certs/x509/name_record.h"
#include "certs/x509/relative_distinguished_name.h"
#include "tests/certs/x509/x509_test_util.h"

namespace kwz::x509 {
namespace {

using namespace testing;

std::string Describe(const TElNameRecord& r) {
  return Cat("C=", r.countryName, " ST=", r.stateOrProvinceName, " L=", r.localityName, " O=", r.organizationName,
             " OU=", r.organizationalUnitName, " CN=", r.commonName, " E=", r.emailAddress);
}

// Each case adds its (type, octets, tag) triples to one relative distinguished name in list order,
// fills a record from it and compares the labelled result. The tags are ASN.1 universal string
// tags: 0x0C UTF8String, 0x13 PrintableString, 0x14 TeletexString, 0x16 IA5String, 0x1E BMPString.
// Only the BMPString case changes the octets; the UTF8String and TeletexString cases check that
// the octets pass through unconverted.
TEST(NameRecord, Fields) {
  // An attribute type outside the seven fields; its case checks that such types, like the serial
  // number attribute, leave every field empty.
  const Bytes kSurname = Hex("55 04 04");
  const struct {
    const char* name;
    std::vector<std::tuple<Bytes, std::string, std::uint8_t>> attributes;
    const char* expected;
  } cases[] = {
      {"all seven",
       {{kCountry, "ES", 0x13}, {kState, "Madrid", 0x0C}, {kLocality, "Getafe", 0x0C}, {kOrganization, "Org", 0x0C},
        {kOrganizationalUnit, "Unit", 0x0C}, {kCommonName, "Ana", 0x0C}, {kEmail, "a@b.es", 0x16}},
       "C=ES ST=Madrid L=Getafe O=Org OU=Unit CN=Ana E=a@b.es"},
      {"the last of a type wins", {{kCommonName, "first", 0x13}, {kCommonName, "second", 0x13}},
       "C= ST= L= O= OU= CN=second E="},
      {"other types are ignored", {{kSurname, "Surname", 0x13}, {kSerialNumberAttribute, "1", 0x13}},
       "C= ST= L= O= OU= CN= E="},
      {"UTF8String octets unchanged", {{kCommonName, "\xC3\x91", 0x0C}}, "C= ST= L= O= OU= CN=\xC3\x91 E="},
      {"TeletexString octets unchanged", {{kCommonName, "\xD1", 0x14}}, "C= ST= L= O= OU= CN=\xD1 E="},
      {"BMPString to UTF-8", {{kCommonName, std::string("\x00\xD1\x00" "a", 4), 0x1E}}, "C= ST= L= O= OU= CN=\xC3\x91" "a E="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElRelativeDistinguishedName name;
    // The order of Add calls matters: with two common names, "second" is added last and is the one
    // the record keeps.
    for (const auto& [type, value, tag] : c.attributes) name.Add(Str(type), value, tag);
    TElNameRecord record;
    FillNameRecord(name, record);
    // Describe labels every field, so an empty field still appears (as "CN=") and one string
    // comparison covers all seven fields at once.
    EXPECT_EQ(Describe(record), c.expected);
  }
}

// Input is big-endian UTF-16. The cases pin the handling of bad input: a trailing odd octet is
// dropped, and a high surrogate followed by a non-surrogate, or a low surrogate on its own, stops
// the output there. A high surrogate as the very last unit is encoded alone as three octets, so D8
// 3D becomes ED A0 BD.
TEST(NameRecord, BmpStringConversion) {
  const struct {
    const char* name;
    const char* utf16be;
    const char* utf8;
  } cases[] = {
      {"ASCII", "00 41 00 42", "41 42"},
      {"two-octet character", "00 D1", "C3 91"},
      {"three-octet character", "20 AC", "E2 82 AC"},
      {"surrogate pair", "D8 3D DE 00", "F0 9F 98 80"},
      {"trailing odd octet ignored", "00 41 00", "41"},
      {"high surrogate then a letter ends the text", "00 41 D8 3D 00 42 00 43", "41"},
      {"lone low surrogate ends the text", "00 41 DC 00 00 42", "41"},
      {"high surrogate as the last unit", "00 41 D8 3D", "41 ED A0 BD"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes octets = Hex(c.utf16be);
    const std::string text = BmpStringToUtf8(octets.data(), octets.size());
    // Both sides are compared as hex, so a mismatch shows octet values rather than raw bytes.
    EXPECT_EQ(ToHex(Text(text)), ToHex(Hex(c.utf8)));
  }
}

}  // namespace
}  // namespace kwz::x509
