/*
 * Reads and writes the INTEGER content of a primitive node through GetContent and SetContent,
 * setting identifier 0x02 when writing.
 */
#include "certs/asn1/integer.h"

namespace kwz::asn1 {
namespace {
constexpr std::uint8_t kIdentifierInteger = 0x02;
}

void SetIntegerBytes(TElASN1SimpleTag& node, ByteView octets) {
  node.Identifier = kIdentifierInteger;
  Bytes content;
  content.reserve(octets.size() + 1);
  // Empty octets give empty content, with no 00 added.
  if (!octets.empty() && (octets.front() & 0x80)) content.push_back(0x00);
  content.insert(content.end(), octets.begin(), octets.end());
  node.SetContent(content);
}

void SetInt32(TElASN1SimpleTag& node, std::int32_t value) {
  // Negative values are encoded as their unsigned bit pattern: -1 gives FF FF FF FF, then 00 FF FF
  // FF FF.
  const auto v = static_cast<std::uint32_t>(value);
  Bytes octets;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto octet = static_cast<std::uint8_t>(v >> shift);
    if (!octets.empty() || octet != 0) octets.push_back(octet);
  }
  if (octets.empty()) octets.push_back(0x00);
  SetIntegerBytes(node, octets);
}

std::uint32_t GetInt32(const TElASN1SimpleTag& node) {
  const Bytes content = node.GetContent();
  std::uint32_t value = 0;
  // Only the last four octets count: 00 FF FF FF FF reads back as 0xFFFFFFFF.
  const std::size_t first = content.size() > 4 ? content.size() - 4 : 0;
  for (std::size_t i = first; i < content.size(); ++i) value = (value << 8) | content[i];
  return value;
}

}  // namespace kwz::asn1
