// Certificate times: UTCTime and GeneralizedTime texts as TDateTime values,
// and the date and time errors.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "certs/x509/certificate_time.h"
#include "certs/x509/x509_error.h"
#include "runtime/exception.h"
#include "tests/certs/x509/x509_test_util.h"

namespace kwz::x509 {
namespace {

using testing::Bytes;
using testing::Hex;

// One second as a fraction of a day: the expected values count whole days, with the time of day as
// the fraction.
constexpr double kSecond = 1.0 / 86400;

TEST(CertificateTime, Texts) {
  // The rows expect UTCTime years 49 and below to map to 20xx and 50 and above to 19xx. Worked
  // example: "2501011200Z" is day 45658 plus 0.5 for noon, giving 45658.5. An expected value of 0
  // marks text too short to hold a date.
  const struct {
    const char* name;
    bool generalized;
    const char* text;
    // Error rows give the message that EConvertError must carry instead of a value.
    double expected;  // ignored when error is set
    const char* error;
  } cases[] = {
      {"UTCTime year 49 is 2049", false, "491231235959Z", 54788 + (86400 - 1) * kSecond, nullptr},
      {"UTCTime year 50 is 1950", false, "500101000000Z", 18264, nullptr},
      {"UTCTime without seconds", false, "2501011200Z", 45658.5, nullptr},
      {"UTCTime offset not applied", false, "250101120000+0100", 45658.5, nullptr},
      {"UTCTime leap day", false, "240229000000Z", 45351, nullptr},
      {"UTCTime shorter than six characters has no date", false, "25010", 0, nullptr},
      {"UTCTime of date alone", false, "250101", 45658, nullptr},
      {"UTCTime month 13", false, "251301000000Z", 0, kMsgInvalidDate},
      {"UTCTime day 0", false, "250100000000Z", 0, kMsgInvalidDate},
      {"UTCTime 29 February of a common year", false, "250229000000Z", 0, kMsgInvalidDate},
      {"UTCTime letters in the month count as January", false, "25xx01000000Z", 45658, nullptr},
      {"UTCTime hour 24", false, "250101240000Z", 0, kMsgInvalidTime},
      {"UTCTime second 60", false, "250101000060Z", 0, kMsgInvalidTime},
      {"GeneralizedTime with milliseconds", true, "20250101120000.500Z", 45658.5 + 0.5 * kSecond, nullptr},
      {"GeneralizedTime one fraction digit ignored", true, "20250101120000.5Z", 45658.5, nullptr},
      {"GeneralizedTime two fraction digits ignored", true, "20250101120000.50Z", 45658.5, nullptr},
      {"GeneralizedTime four fraction digits give three", true, "20250101120000.9999Z", 45658.5 + 0.999 * kSecond,
       nullptr},
      {"GeneralizedTime after 2049", true, "20500101000000Z", 54789, nullptr},
      {"GeneralizedTime last day of 9999", true, "99991231000000Z", 2958465, nullptr},
      {"GeneralizedTime year 1", true, "00010101000000Z", -693593, nullptr},
      {"GeneralizedTime year 0", true, "00000101000000Z", 0, kMsgInvalidDate},
      {"empty GeneralizedTime", true, "", 0, kMsgInvalidDate},
      {"GeneralizedTime minute 60", true, "20250101126000Z", 0, kMsgInvalidTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Both converters throw EConvertError for a bad date or a bad time; the row picks which
      // message is expected.
      const double value = c.generalized ? GeneralizedTimeToDateTime(c.text) : UtcTimeToDateTime(c.text);
      // Reaching this point means no exception was thrown, so an error row fails here.
      EXPECT_EQ(c.error, nullptr) << "no error raised";
      // A tolerance of 1e-9 day is about 86 microseconds. That is below one millisecond (about
      // 1.16e-8 day), so the fraction checks on milliseconds still bite.
      EXPECT_NEAR(value, c.expected, 1e-9);
    } catch (const EConvertError& e) {
      // ASSERT_NE returns from the whole test, so an unexpected error ends the remaining rows too.
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_EQ(e.Message(), c.error);
    }
  }
}

// Only primitive UTCTime and GeneralizedTime nodes are read as times. A PrintableString with the
// same text, or a constructed tag 0x37, must throw the certificate error.
TEST(CertificateTime, OnlyTimeNodesAreTimes) {
  const struct {
    const char* name;
    const char* element;
    bool time;
  } cases[] = {
      {"UTCTime", "17 0D 32 35 30 31 30 31 30 30 30 30 30 30 5A", true},
      {"GeneralizedTime", "18 0F 32 30 32 35 30 31 30 31 30 30 30 30 30 30 5A", true},
      {"PrintableString", "13 0D 32 35 30 31 30 31 30 30 30 30 30 30 5A", false},
      {"constructed UTCTime", "37 00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The element is parsed into root, and ChildAt(0) is the element itself.
    asn1::TElASN1ConstrainedTag root;
    const Bytes element = Hex(c.element);
    ASSERT_TRUE(root.ParseBytes(element.data(), static_cast<std::int64_t>(element.size())));
    try {
      // Both time encodings hold midnight on 1 January 2025, which is day 45658.
      EXPECT_NEAR(ReadCertificateTime(*root.ChildAt(0)), 45658, 1e-9);
      // Getting a value from a non-time element fails this check, since that element should have
      // thrown.
      EXPECT_TRUE(c.time);
    } catch (const EElCertificateError& e) {
      EXPECT_FALSE(c.time);
      EXPECT_STREQ(e.what(), "Invalid certificate data");
    }
  }
}

}  // namespace
}  // namespace kwz::x509
