/*
 * Turns a TDateTime into a calendar date and writes it through a short-date pattern. DecodeDate
 * truncates to whole days and converts them by a day-count algorithm counted from 1970-01-01.
 * FormatShortDate scans the pattern in runs of equal characters and maps each run to one field of
 * that date.
 */
#include "certs/short_date_format.h"

#include <cmath>
#include <cstdint>

namespace kwz::certs {
namespace {

constexpr int64_t kUnixEpochAsDateTime = 25569;  // 1970-01-01

// Civil date of a day count from 1970-01-01 (proleptic Gregorian calendar).
CalendarDate CivilFromDays(int64_t z) {
  CalendarDate date;
  // Adding 11 keeps a negative remainder positive: day 0 gives 4 (Thursday) and day -1 gives 3
  // (Wednesday).
  date.dayOfWeek = static_cast<int>(((z % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March, which is why mp 10 and 11 become months 1 and 2 and add one to
  // the year.
  const int64_t mp = (5 * doy + 2) / 153;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

// This only pads: a value wider than width is kept whole, so Padded(7, 2) is "07" and Padded(2024,
// 2) is "2024".
std::string Padded(int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

}  // namespace

CalendarDate DecodeDate(double dateTime) {
  // The whole days; before 1899-12-30 the fraction is still the time of day,
  // so truncation (not flooring) gives the day.
  const double days = std::trunc(dateTime);
  if (!std::isfinite(days) || std::fabs(days) > 1e8) return {};
  return CivilFromDays(static_cast<int64_t>(days) - kUnixEpochAsDateTime);
}

std::string FormatShortDate(double dateTime, const ShortDateFormat& format) {
  const CalendarDate date = DecodeDate(dateTime);
  const std::string& p = format.pattern;
  std::string out;
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    if (c == '\'') {
      // Text up to the next quote is copied. An unclosed quote takes the rest of the pattern, and
      // two quotes in a row add nothing.
      const size_t close = p.find('\'', i + 1);
      const size_t end = close == std::string::npos ? p.size() : close;
      out.append(p, i + 1, end - i - 1);
      i = end == p.size() ? end : end + 1;
      continue;
    }
    switch (c) {
      case 'd':
        if (run <= 2) {
          out += Padded(date.day, static_cast<int>(run));
        } else {
          const auto& names = run == 3 ? format.shortDayNames : format.longDayNames;
          out += names[static_cast<size_t>(date.dayOfWeek)];
        }
        break;
      case 'M':
      case 'm':
        if (run <= 2) {
          out += Padded(date.month, static_cast<int>(run));
        } else {
          const auto& names = run == 3 ? format.shortMonthNames : format.longMonthNames;
          out += names[static_cast<size_t>(date.month - 1)];
        }
        break;
      case 'y':
        // For 2024, "yy" writes "24", while three or more y write the year padded to four digits.
        out += run <= 2 ? Padded(date.year % 100, 2) : Padded(date.year, 4);
        break;
      case '/':
        for (size_t k = 0; k < run; ++k) out += format.separator;
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

}  // namespace kwz::certs
