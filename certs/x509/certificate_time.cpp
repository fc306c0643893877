/*
 * Turns certificate UTCTime and GeneralizedTime text into TDateTime values. Fixed character
 * positions are read as decimal fields with fallbacks. The date goes through EncodeDate as a day
 * count from 30 December 1899, the time goes through EncodeTime as a fraction of a day, and the
 * two are added. ReadCertificateTime chooses the parser by the node's tag.
 */
#include "certs/x509/certificate_time.h"

#include "certs/x509/node_reading.h"
#include "certs/x509/x509_error.h"
#include "runtime/exception.h"

namespace kwz::x509 {

namespace {

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; EncodeDate checks that before it calls here.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Characters first to last (1-based, inclusive) as a decimal number; the
// fallback when they are missing or are not all digits.
int Field(std::string_view text, std::size_t first, std::size_t last, int fallback) {
  // A first character past the end gives the fallback, while a field cut short by the end is read
  // from the digits present: characters 1 to 2 of "7" give 7.
  if (first > text.size()) return fallback;
  const std::string_view digits = text.substr(first - 1, last - first + 1);
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    throw EConvertError(kMsgInvalidDate);
  }
  // Days from 1 January of year 1 to the date, then moved to 30 December 1899.
  const int y = year - 1;
  // Days before year plus its leap days; for 30 December 1899, y = 1898 gives 693230, plus 334 for
  // January to November and 29 gives 693593, so the result is 0.
  int days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  days += day - 1;
  constexpr int kDaysTo18991230 = 693593;
  return static_cast<TDateTime>(days - kDaysTo18991230);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    throw EConvertError(kMsgInvalidTime);
  }
  constexpr double kMillisecondsPerDay = 86400000.0;
  // For example, 12:00:00.000 is 43200000 / 86400000 = 0.5.
  return ((hour * 60 + minute) * 60 + second) * 1000.0 / kMillisecondsPerDay + millisecond / kMillisecondsPerDay;
}

TDateTime UtcTimeToDateTime(std::string_view text) {
  TDateTime date = 0;
  if (text.size() >= 6) {
    const int yy = Field(text, 1, 2, 0);
    // Two-digit years pivot at 50: "49" becomes 2049 and "50" becomes 1950; a non-digit month or
    // day falls back to 1.
    date = EncodeDate(yy < 50 ? 2000 + yy : 1900 + yy, Field(text, 3, 4, 1), Field(text, 5, 6, 1));
  }
  // Missing seconds give Field's fallback 0, so text that ends after the minutes reads as :00.
  return date + EncodeTime(Field(text, 7, 8, 0), Field(text, 9, 10, 0), Field(text, 11, 12, 0), 0);
}

TDateTime GeneralizedTimeToDateTime(std::string_view text) {
  const TDateTime date = EncodeDate(Field(text, 1, 4, 0), Field(text, 5, 6, 1), Field(text, 7, 8, 1));
  // text[14] is character 15, and a size above 17 means characters 16 to 18 exist; any non-digit
  // among them gives 0 milliseconds.
  const int millisecond = text.size() > 17 && text[14] == '.' ? Field(text, 16, 18, 0) : 0;
  return date + EncodeTime(Field(text, 9, 10, 0), Field(text, 11, 12, 0), Field(text, 13, 14, 0), millisecond);
}

// Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }
TDateTime ReadCertificateTime(const asn1::TElASN1CustomTag& node) {
  // UTCTime is tried first; a node that is neither primitive time type reaches the throw.
  if (const auto* utc = der::Primitive(&node, der::kUtcTime)) return UtcTimeToDateTime(der::ContentText(*utc));
  if (const auto* generalized = der::Primitive(&node, der::kGeneralizedTime)) {
    return GeneralizedTimeToDateTime(der::ContentText(*generalized));
  }
  throw EElCertificateError(kMsgInvalidCertificateData);
}

}  // namespace kwz::x509
