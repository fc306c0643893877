/*
 * Checks a calendar moment field by field and renders it as text, in a day-first form and in two
 * ISO 8601 forms, each built with swprintf into a fixed local buffer.
 */
#include "taxagency/format/utc_time.h"

#include <cwchar>

namespace kwz::taxagency {

bool UtcTime::Valid() const noexcept {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // A year divisible by 4 and not by 100, or divisible by 400, gives February 29 days.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Indexed by month - 1, which the month check above already keeps within 0 to 11.
  const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return day <= days[month - 1] && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 &&
         second < 60;
}

std::wstring FormatUtcTime(const UtcTime& t, bool withTime) {
  wchar_t text[64];
  if (withTime) {
    std::swprintf(text, 64, L"%02d/%02d/%04d %02d:%02d:%02d UTC", t.day, t.month, t.year, t.hour, t.minute, t.second);
  } else {
    std::swprintf(text, 64, L"%02d/%02d/%04d", t.day, t.month, t.year);
  }
  return text;
}

std::wstring FormatIsoDate(const UtcTime& t) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

std::wstring FormatIsoDateTime(const UtcTime& t) {
  wchar_t text[48];
  std::swprintf(text, 48, L"%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

}  // namespace kwz::taxagency
