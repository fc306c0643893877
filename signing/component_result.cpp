/*
 * Splits a component answer into status code and detail by counting UTF-8 characters rather than
 * bytes.
 */
#include "signing/component_result.h"

#include <cstddef>

namespace kwz::signing {

namespace {

constexpr int kStatusCodeCharacters = 2;

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

ComponentResult ComponentResult::FromText(std::string_view text) {
  size_t end = 0;
  // Each character is a lead byte plus its continuation bytes. For "0é…", '0' takes one byte and
  // 'é' two, so end becomes 3 and the code is "0é".
  for (int characters = 0; characters < kStatusCodeCharacters && end < text.size(); ++characters) {
    ++end;
    while (end < text.size() && IsContinuationByte(text[end])) ++end;
  }
  return {std::string(text.substr(0, end)), std::string(text.substr(end))};
}

}  // namespace kwz::signing
