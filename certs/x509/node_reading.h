#pragma once
// Reading a loaded DER tree, for the decoders of this folder. A node's
// children are reached only through ChildAt (which answers null outside the
// range) and a primitive node's content only through ContentView, so a
// decoder never indexes past what the reader loaded.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "certs/asn1/bytes.h"
#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/simple_tag.h"

namespace kwz::x509::der {

using asn1::ByteView;
using asn1::Bytes;
using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;
using asn1::TElASN1SimpleTag;

// Universal identifiers.
inline constexpr std::uint8_t kBoolean = 0x01;
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kBitString = 0x03;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kObjectIdentifier = 0x06;
inline constexpr std::uint8_t kUtf8String = 0x0C;
inline constexpr std::uint8_t kPrintableString = 0x13;
inline constexpr std::uint8_t kIa5String = 0x16;
inline constexpr std::uint8_t kUtcTime = 0x17;
inline constexpr std::uint8_t kGeneralizedTime = 0x18;
inline constexpr std::uint8_t kVisibleString = 0x1A;
inline constexpr std::uint8_t kBmpString = 0x1E;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kSet = 0x31;

// Context-specific identifiers: [n] primitive and [n] constructed.
constexpr std::uint8_t ContextPrimitive(int n) { return static_cast<std::uint8_t>(0x80 | n); }
constexpr std::uint8_t ContextConstructed(int n) { return static_cast<std::uint8_t>(0xA0 | n); }

// The node as a constructed node when it has that identifier and is one;
// null otherwise (also for a null node).
inline const TElASN1ConstrainedTag* Constructed(const TElASN1CustomTag* node, std::uint8_t identifier) {
  return node != nullptr && node->HasType(identifier, true) ? static_cast<const TElASN1ConstrainedTag*>(node)
                                                            : nullptr;
}

// The node as a primitive node when it has that identifier and is one.
inline const TElASN1SimpleTag* Primitive(const TElASN1CustomTag* node, std::uint8_t identifier) {
  return node != nullptr && node->HasType(identifier, false) ? static_cast<const TElASN1SimpleTag*>(node) : nullptr;
}

// The content octets of a primitive node loaded from a buffer (no copy).
inline ByteView ContentView(const TElASN1SimpleTag& node) { return node.DataSource.MemoryView(); }
inline Bytes Content(const TElASN1SimpleTag& node) {
  const ByteView view = ContentView(node);
  return Bytes(view.begin(), view.end());
}
inline std::string ContentText(const TElASN1SimpleTag& node) {
  const ByteView view = ContentView(node);
  return std::string(reinterpret_cast<const char*>(view.data()), view.size());
}

// The node written out again, identifier and length included.
inline Bytes Encoding(const TElASN1CustomTag& node) {
  std::int64_t size = 0;
  node.EncodeToBytes(nullptr, size);
  Bytes encoding(static_cast<std::size_t>(size));
  node.EncodeToBytes(encoding.data(), size);
  return encoding;
}

// An INTEGER-like content as a 32-bit value: its last (up to) four octets,
// big-endian.
inline std::int32_t LastFourOctets(ByteView content) {
  std::uint32_t value = 0;
  const std::size_t start = content.size() > 4 ? content.size() - 4 : 0;
  for (std::size_t i = start; i < content.size(); ++i) value = value << 8 | content[i];
  return static_cast<std::int32_t>(value);
}

// Whether an OID's content octets are those of a table row. Rows of a
// table mostly share their length and first octets and differ in the last,
// so the comparison starts from the end.
inline bool SameOid(ByteView oid, std::initializer_list<std::uint8_t> row) {
  if (oid.size() != row.size()) return false;
  const std::uint8_t* octets = row.begin();
  for (std::size_t i = oid.size(); i-- > 0;) {
    if (oid[i] != octets[i]) return false;
  }
  return true;
}

// Reads the children of a constructed node in order, one field at a time.
class ChildReader {
 public:
  explicit ChildReader(const TElASN1ConstrainedTag& node) : node_(node) {}

  // The next child, or null past the last.
  const TElASN1CustomTag* Peek() const { return node_.ChildAt(index_); }
  // The next child (null past the last), and steps over it.
  const TElASN1CustomTag* Next() {
    const TElASN1CustomTag* child = node_.ChildAt(index_);
    if (child != nullptr) ++index_;
    return child;
  }
  bool AtEnd() const { return index_ >= node_.ChildCount(); }

 private:
  const TElASN1ConstrainedTag& node_;
  int index_ = 0;
};

}  // namespace kwz::x509::der
