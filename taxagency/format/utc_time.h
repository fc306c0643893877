#pragma once
// A moment in UTC as the signed file carries it (signing time), to the
// second, without any platform's time type.

#include <string>

namespace kwz::taxagency {

struct UtcTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59

  // A real date of the years 1 to 9999 and a time of day.
  bool Valid() const noexcept;
};

// "dd/mm/aaaa", and " hh:mm:ss UTC" after it with `withTime`.
std::wstring FormatUtcTime(const UtcTime& time, bool withTime);

// ISO 8601: "YYYY-MM-DD" and "YYYY-MM-DDThh:mm:ssZ".
std::wstring FormatIsoDate(const UtcTime& time);
std::wstring FormatIsoDateTime(const UtcTime& time);

}  // namespace kwz::taxagency
