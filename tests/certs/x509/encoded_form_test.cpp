// Which form an input is taken in (DER, 8-bit or UTF-16LE Base64), and
// Base64 decoding.

#include <gtest/gtest.h>

#include <string>

#include "certs/x509/encoded_form.h"
#include "tests/certs/x509/x509_test_util.h"

namespace kwz::x509 {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Text;
using testing::Utf16Le;

// Appends one zero octet after the text, to test how a zero octet ends or breaks the input.
Bytes WithZero(std::string_view text) {
  Bytes octets = Text(text);
  octets.push_back(0);
  return octets;
}

// The rows expect these rules: CR and LF may appear anywhere; '=' only as trailing padding of at
// most two; a zero octet only after '='; a space or PEM armour makes the input DER; UTF-16LE needs
// an even count with every high octet zero. Empty input comes out as Base64Utf16.
TEST(EncodedForm, Detection) {
  const struct {
    const char* name;
    Bytes input;
    TEncodedForm expected;
  } cases[] = {
      {"DER certificate start", Hex("30 82 01 0A 02"), TEncodedForm::DER},
      {"Base64 with padding", Text("MAMCAQE="), TEncodedForm::Base64},
      {"Base64 with CRLF anywhere", Text("MA\r\nMC\nAQ\rE="), TEncodedForm::Base64},
      {"'=' in the middle", Text("MA=MCAQE"), TEncodedForm::DER},
      {"three '='", Text("MA==="), TEncodedForm::DER},
      {"zero after '='", WithZero("MAMCAQE="), TEncodedForm::Base64},
      {"zero before any '='", WithZero("MAMCAQE"), TEncodedForm::DER},
      {"space", Text("MAMC AQE="), TEncodedForm::DER},
      {"PEM armour", Text("-----BEGIN CERTIFICATE-----\nMAMCAQE=\n"), TEncodedForm::DER},
      {"UTF-16LE Base64", Utf16Le("MAMCAQE="), TEncodedForm::Base64Utf16},
      {"UTF-16LE with a non-zero high octet", Hex("4D 00 41 01"), TEncodedForm::DER},
      {"UTF-16LE odd count", Hex("4D 00 41"), TEncodedForm::DER},
      {"empty", Bytes{}, TEncodedForm::Base64Utf16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectEncodedForm(c.input), c.expected);
  }
}

// Bad input decodes to empty output rather than throwing, as the "count not a multiple of four"
// and "'=' at the second place" rows show. Worked example: "+/9z" is 62, 63, 61, 51, i.e. bits
// 111110 111111 111101 110011, which gives FB FF 73.
TEST(EncodedForm, Base64Decoding) {
  const struct {
    const char* name;
    Bytes text;
    TEncodedForm form;
    const char* expected;
  } cases[] = {
      {"no padding", Text("MAMC"), TEncodedForm::Base64, "30 03 02"},
      {"one '='", Text("MAMCAQ=="), TEncodedForm::Base64, "30 03 02 01"},
      {"two '='", Text("MAMCAQE="), TEncodedForm::Base64, "30 03 02 01 01"},
      {"line breaks skipped", Text("MAM\r\nCAQ\nE="), TEncodedForm::Base64, "30 03 02 01 01"},
      {"text ends at a zero octet", WithZero("MAMCAQE="), TEncodedForm::Base64, "30 03 02 01 01"},
      {"count not a multiple of four", Text("MAMCA"), TEncodedForm::Base64, ""},
      {"'=' at the second place", Text("M==="), TEncodedForm::Base64, ""},
      {"UTF-16LE narrowed first", Utf16Le("MAMCAQE="), TEncodedForm::Base64Utf16, "30 03 02 01 01"},
      {"all alphabet", Text("+/9z"), TEncodedForm::Base64, "FB FF 73"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides go through ToHex, so a mismatch prints readable hex; an expected "" becomes no
    // octets.
    EXPECT_EQ(testing::ToHex(DecodeBase64Text(c.text, c.form)), testing::ToHex(Hex(c.expected)));
  }
}

}  // namespace
}  // namespace kwz::x509
