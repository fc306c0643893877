#include <windows.h>

#include "certs/short_date_format.h"
#include "runtime/win_text.h"

namespace kwz::certs {
namespace {

// The locale value as UTF-8, empty when it cannot be read.
std::string LocaleText(LCTYPE type) {
  wchar_t buffer[128];
  const int n = GetLocaleInfoW(GetThreadLocale(), type, buffer, 128);
  return n > 1 ? WideToUtf8(std::wstring_view(buffer, static_cast<size_t>(n - 1))) : std::string();
}

}  // namespace

ShortDateFormat ReadUserShortDateFormat() {
  ShortDateFormat format;
  const std::string pattern = LocaleText(LOCALE_SSHORTDATE);
  if (pattern.empty()) return format;
  format.pattern = pattern;
  // The pattern writes the separator literally; the separator value is used
  // where a pattern writes "/".
  const std::string separator = LocaleText(LOCALE_SDATE);
  format.separator = separator.empty() ? "/" : separator;
  for (int i = 0; i < 12; ++i) {
    std::string shortName = LocaleText(LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(i));
    std::string longName = LocaleText(LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(i));
    if (!shortName.empty()) format.shortMonthNames[static_cast<size_t>(i)] = shortName;
    if (!longName.empty()) format.longMonthNames[static_cast<size_t>(i)] = longName;
  }
  for (int i = 0; i < 7; ++i) {
    // The locale numbers its days from Monday; the format from Sunday.
    const size_t day = static_cast<size_t>((i + 1) % 7);
    std::string shortName = LocaleText(LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>(i));
    std::string longName = LocaleText(LOCALE_SDAYNAME1 + static_cast<LCTYPE>(i));
    if (!shortName.empty()) format.shortDayNames[day] = shortName;
    if (!longName.empty()) format.longDayNames[day] = longName;
  }
  return format;
}

}  // namespace kwz::certs
