// Entries of the certificate list, short dates and the CIF/NIF rule.

#include <gtest/gtest.h>

#include "certs/certificate_list_rules.h"
#include "certs/short_date_format.h"

namespace kwz::certs {
namespace {

// TDateTime values of a few days.
constexpr double k2024_03_05 = 45356;
// TDateTime values count days from the epoch, with the time of day as the fraction.
constexpr double k2026_03_05 = 46086;
constexpr double k1899_12_30 = 0;

// The pattern's / stands for the separator, as the d/M/yyyy case with - shows.
ShortDateFormat Format(std::string pattern, std::string separator = "/") {
  ShortDateFormat format;
  format.pattern = std::move(pattern);
  format.separator = std::move(separator);
  return format;
}

// The fourth field counts weekdays from Sunday as 0, so day 0, a Saturday, gives 6 and k2024_03_05
// gives 2.
TEST(ShortDate, DecodesTDateTime) {
  const struct {
    double value;
    CalendarDate date;
  } cases[] = {
      {k1899_12_30, {1899, 12, 30, 6}},
      {1, {1899, 12, 31, 0}},
      {2, {1900, 1, 1, 1}},
      {60, {1900, 2, 28, 3}},
      {61, {1900, 3, 1, 4}},  // 1900 is no leap year
      {k2024_03_05, {2024, 3, 5, 2}},
      {k2024_03_05 + 0.99999, {2024, 3, 5, 2}},
      {45351, {2024, 2, 29, 4}},
      {-1.5, {1899, 12, 29, 5}},  // before the epoch the fraction is still the time of day
      {2958465, {9999, 12, 31, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DecodeDate(c.value), c.date);
  }
}

// The name arrays are indexed from 0, so index 2 is the third month and Tuesday; MMM falls back to
// English short names, quoted text is copied as it is, and an unclosed quote runs to the end.
TEST(ShortDate, FormatsByPattern) {
  ShortDateFormat spanishNames = Format("dddd, d' de 'MMMM' de 'yyyy");
  spanishNames.longMonthNames[2] = "marzo";
  spanishNames.longDayNames[2] = "martes";
  const struct {
    ShortDateFormat format;
    double value;
    const char* expected;
  } cases[] = {
      {ShortDateFormat{}, k2024_03_05, "3/5/24"},  // the fall-back "m/d/yy"
      {Format("dd/MM/yyyy"), k2024_03_05, "05/03/2024"},
      {Format("M/d/yy"), k2024_03_05 + 0.75, "3/5/24"},
      {Format("d/M/yyyy", "-"), k2024_03_05, "5-3-2024"},
      {Format("yyyy-MM-dd"), k2024_03_05, "2024-03-05"},
      {Format("dd.MM.yy"), 36526, "01.01.00"},
      {Format("d MMM yyyy"), k2024_03_05, "5 Mar 2024"},
      {spanishNames, k2024_03_05, "martes, 5 de marzo de 2024"},
      {Format("'unclosed"), k2024_03_05, "unclosed"},
  };
  // The time of day is ignored, and yy keeps the last two digits of the year, so 36526 gives 00.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.pattern);
    EXPECT_EQ(FormatShortDate(c.value, c.format), c.expected);
  }
}

// The name is kept as given, spaces included, and only the date part of each value is shown; an
// empty name still gets the leading space.
TEST(CertificateListEntry, NameAndDates) {
  const ShortDateFormat ddmmyyyy = Format("dd/MM/yyyy");
  EXPECT_EQ(CertificateListEntry("EMPRESA EJEMPLO SL", k2024_03_05, k2026_03_05, ddmmyyyy),
            "EMPRESA EJEMPLO SL (05/03/2024 <-> 05/03/2026)");
  EXPECT_EQ(CertificateListEntry(" NOMBRE  ", k2024_03_05 + 0.1, k2024_03_05 + 0.9, ddmmyyyy),
            " NOMBRE   (05/03/2024 <-> 05/03/2024)");
  EXPECT_EQ(CertificateListEntry("", k2024_03_05, k2026_03_05, ddmmyyyy), " (05/03/2024 <-> 05/03/2026)");
}

// Whitespace and control characters are trimmed at both ends, then at most the last nine
// characters are kept with their case unchanged; shorter names come back whole.
TEST(CifNif, LastNineCharactersOfTheTrimmedName) {
  const struct {
    const char* commonName;
    const char* expected;
  } cases[] = {
      {"EMPRESA DEMO SL B12345678", "B12345678"},
      {"GARCIA LOPEZ JUAN - 12345678Z", "12345678Z"},
      {"GARCIA LOPEZ JUAN 12345678Z   \t", "12345678Z"},
      {"\x01  X1234567L", "X1234567L"},
      {"SHORT", "SHORT"},
      {"  AB  ", "AB"},
      {"", ""},
      {"   ", ""},
      {"empresa b12345678", "b12345678"},  // the field shows it in upper case
      {"JOSÉ PÉREZ ÑÁÉÍÓÚ", "EZ ÑÁÉÍÓÚ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commonName);
    EXPECT_EQ(ProposeCifNif(c.commonName), c.expected);
  }
}

// Nine is counted in characters, not bytes: ÁB12345678 has ten, so Á goes, while ÁÉ1234567 has
// exactly nine and stays whole.
TEST(CifNif, NeverSplitsACharacter) {
  EXPECT_EQ(ProposeCifNif("NOMBRE ÑÑÑÑÑÑÑÑÑ"), "ÑÑÑÑÑÑÑÑÑ");
  EXPECT_EQ(ProposeCifNif("ÁB12345678"), "B12345678");
  EXPECT_EQ(ProposeCifNif("ÁÉ1234567"), "ÁÉ1234567");
}

// The space, hyphen, dot and slash are dropped; backspace and underscore are not.
TEST(CifNif, KeyFilter) {
  std::string kept;
  for (char32_t c : std::u32string(U"b-12.345/67 8")) {
    if (!IsDroppedCifNifKey(c)) kept += static_cast<char>(c);
  }
  EXPECT_EQ(kept, "b12345678");
  EXPECT_FALSE(IsDroppedCifNifKey(U'\b'));
  EXPECT_FALSE(IsDroppedCifNifKey(U'_'));
}

}  // namespace
}  // namespace kwz::certs
