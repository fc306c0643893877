/*
 * Checks that converting UTF-8 to UTF-16 and back keeps valid text of one to four octets per
 * character, including a surrogate pair and the empty string. Stray, truncated, overlong or
 * surrogate-encoding input each becomes one U+FFFD.
 */
#include "runtime/utf.h"

#include <gtest/gtest.h>

namespace kwz {
namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf, RoundTripsValidText) {
  const Utf8Case cases[] = {
      {"ascii", "Firmar", u"Firmar"},
      {"two-octet letters", "Verificación Ñ", u"Verificación Ñ"},
      {"three-octet sign", "\xE2\x82\xAC", u"\u20AC"},
      {"surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"empty", "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(Utf, MalformedInputBecomesReplacementCharacter) {
  const Utf8Case cases[] = {
      {"lone continuation octet", "a\x80" "b", u"a\uFFFDb"},
      {"truncated sequence", "a\xC3", u"a\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
  // A lone high surrogate going the other way becomes the three-octet UTF-8 form of U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace kwz
