#pragma once
// Dates of TDateTime values (days since 30 December 1899, time of day as the
// fraction) written by a short-date pattern in the style of the Windows
// regional settings.

#include <array>
#include <string>

namespace kwz::certs {

// A short-date pattern such as "dd/MM/yyyy" or "M/d/yy". "d"/"dd" day,
// "M"/"MM" (or "m"/"mm") month, "y"/"yy" two-digit year, "yyy" and longer the
// full year, "MMM"/"MMMM" and "ddd"/"dddd" month and day names, text in single
// quotes literal; "/" stands for the date separator; anything else is copied.
struct ShortDateFormat {
  std::string pattern = "m/d/yy";
  std::string separator = "/";
  std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> longMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
  // Sunday first.
  std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> longDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int dayOfWeek = 0;  // 0 = Sunday
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The calendar date of a TDateTime; the time of day is dropped.
CalendarDate DecodeDate(double dateTime);

// The date part of dateTime written by format.
std::string FormatShortDate(double dateTime, const ShortDateFormat& format);

// The user's short-date format from the regional settings, read afresh; the
// default format ("m/d/yy") when they cannot be read.
ShortDateFormat ReadUserShortDateFormat();

}  // namespace kwz::certs
