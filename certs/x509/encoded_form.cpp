/*
 * Decides whether certificate octets are DER or Base64 text, and decodes Base64 text into octets.
 * DetectEncodedForm applies the character rule first to every other octet (UTF-16LE) and then to
 * every octet, and falls back to DER. DecodeBase64Text uses the detected form to decide whether to
 * read every octet or every second one.
 */
#include "certs/x509/encoded_form.h"

#include <string>

namespace kwz::x509 {

namespace {

// The value of a Base64 alphabet character, or -1.
int Base64Value(std::uint8_t c) {
  // For example, 'a' gives 26 and '0' gives 52.
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Applies the character rule to the octets at first, first + step, ...
bool PassesCharacterRule(asn1::ByteView input, std::size_t first, std::size_t step) {
  int padding = 0;
  // The step lets one loop check 8-bit text (step 1) and the low octets of UTF-16LE text (step 2).
  for (std::size_t i = first; i < input.size(); i += step) {
    const std::uint8_t c = input[i];
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      if (++padding > 2) return false;
    } else if (c == 0) {
      if (padding == 0) return false;
    } else if (Base64Value(c) < 0 || padding > 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEncodedForm DetectEncodedForm(asn1::ByteView input) {
  if (input.size() % 2 == 0 && PassesCharacterRule(input, 0, 2)) {
    bool oddOctetsZero = true;
    // The loop stops at the first nonzero high octet, which sends the input on to the 8-bit check.
    for (std::size_t i = 1; i < input.size() && oddOctetsZero; i += 2) oddOctetsZero = input[i] == 0;
    if (oddOctetsZero) return TEncodedForm::Base64Utf16;
  }
  if (PassesCharacterRule(input, 0, 1)) return TEncodedForm::Base64;
  return TEncodedForm::DER;
}

asn1::Bytes DecodeBase64Text(asn1::ByteView text, TEncodedForm form) {
  const std::size_t step = form == TEncodedForm::Base64Utf16 ? 2 : 1;
  std::string characters;
  characters.reserve(text.size() / step);
  for (std::size_t i = 0; i < text.size(); i += step) {
    const std::uint8_t c = text[i];
    if (c == 0) break;
    if (c != '\r' && c != '\n') characters += static_cast<char>(c);
  }
  if (characters.size() % 4 != 0) return {};

  asn1::Bytes octets;
  octets.reserve(characters.size() / 4 * 3);
  for (std::size_t group = 0; group < characters.size(); group += 4) {
    // Only the final group may carry '='.
    const bool last = group + 4 == characters.size();
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = characters[group + k];
      if (c == '=') {
        // '=' only at the end of the last group: "xx==" or "xxx=".
        if (!last || k < 2) return {};
        ++padding;
        values[k] = 0;
      } else {
        if (padding > 0) return {};
        values[k] = Base64Value(static_cast<std::uint8_t>(c));
        if (values[k] < 0) return {};
      }
    }
    // For "QQ==", the values 16, 16, 0, 0 give bits 0x410000, and padding 2 keeps only the top
    // octet, 0x41.
    const std::uint32_t bits = static_cast<std::uint32_t>(values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3]);
    octets.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (padding < 2) octets.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (padding < 1) octets.push_back(static_cast<std::uint8_t>(bits));
  }
  return octets;
}

}  // namespace kwz::x509
