/*
 * Checks that a component answer splits into a status code made of its first two characters and a
 * detail made of the rest. Characters are counted rather than octets, so multi-byte UTF-8 and a
 * character beyond the BMP stay whole. Only a code of exactly 00 succeeds.
 */
#include "signing/component_result.h"

#include <gtest/gtest.h>

namespace kwz::signing {
namespace {

TEST(ComponentResultTest, SplitsAfterTheSecondCharacter) {
  struct Case {
    const char* name;
    const char* text;
    const char* statusCode;
    const char* detail;
    bool succeeded;
  };
  // A shorter answer keeps what it has as the code. A letter O next to a zero fails, because the
  // comparison is against 00 exactly.
  const Case cases[] = {
      {"success with detail", "00CN=ANA GARCIA - 12345678Z", "00", "CN=ANA GARCIA - 12345678Z", true},
      {"exactly 00", "00", "00", "", true},
      {"failure code and message", "17No se encuentra el certificado", "17", "No se encuentra el certificado", false},
      {"one character", "9", "9", "", false},
      {"empty", "", "", "", false},
      {"accents in the detail", "00Firmante: José Muñoz Ibáñez", "00", "Firmante: José Muñoz Ibáñez", true},
      {"multi-byte characters in the code", "ñé€resto", "ñé", "€resto", false},
      {"character outside the BMP in the code", "0\xF0\x9F\x98\x80x", "0\xF0\x9F\x98\x80", "x", false},
      {"detail starts with a space", "00 x", "00", " x", true},
      {"a letter O is not a zero", "0O", "0O", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComponentResult result = ComponentResult::FromText(c.text);
    EXPECT_EQ(result.StatusCode, c.statusCode);
    EXPECT_EQ(result.Detail, c.detail);
    EXPECT_EQ(result.Succeeded(), c.succeeded);
  }
}

}  // namespace
}  // namespace kwz::signing
