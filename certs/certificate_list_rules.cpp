/*
 * Builds the texts of the signing page's certificate list, and proposes a CIF/NIF from the tail of
 * a common name, counted in UTF-8 characters.
 */
#include "certs/certificate_list_rules.h"

namespace kwz::certs {
namespace {

constexpr size_t kCifNifLength = 9;

// The compare is unsigned, so UTF-8 bytes from 0x80 up are kept while control bytes and space are
// trimmed.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string CertificateListEntry(std::string_view commonName, double notBefore, double notAfter,
                                 const ShortDateFormat& format) {
  std::string entry(commonName);
  entry += " (";
  entry += FormatShortDate(notBefore, format);
  entry += " <-> ";
  entry += FormatShortDate(notAfter, format);
  entry += ")";
  return entry;
}

std::string ProposeCifNif(std::string_view commonName) {
  size_t begin = 0;
  size_t end = commonName.size();
  while (begin < end && IsTrimmed(commonName[begin])) ++begin;
  while (end > begin && IsTrimmed(commonName[end - 1])) --end;
  size_t start = end;
  // Each pass steps back over one whole character, moving from its trailing 10xxxxxx bytes to its
  // lead byte; "  ACME 12345678Z " gives "12345678Z".
  for (size_t characters = 0; characters < kCifNifLength && start > begin; ++characters) {
    --start;
    while (start > begin && IsContinuationByte(commonName[start])) --start;
  }
  return std::string(commonName.substr(start, end - start));
}

bool IsDroppedCifNifKey(char32_t character) {
  return character == U' ' || character == U'-' || character == U'.' || character == U'/';
}

}  // namespace kwz::certs
