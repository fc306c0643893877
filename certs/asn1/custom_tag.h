#pragma once
// TElASN1CustomTag: the abstract base of the nodes of a DER tree.

#include <cstddef>
#include <cstdint>

#include "certs/asn1/bytes.h"
#include "runtime/stream.h"

namespace kwz::asn1 {

namespace detail {
class ChildList;
class TreeBuilder;
}

class TElASN1CustomTag {
 public:
  TElASN1CustomTag() = default;
  TElASN1CustomTag(const TElASN1CustomTag&) = delete;
  TElASN1CustomTag& operator=(const TElASN1CustomTag&) = delete;
  virtual ~TElASN1CustomTag() = default;

  virtual bool IsConstructedNode() const { return false; }
  // Octets that EncodeToBytes writes.
  virtual std::int64_t EncodedLength() const { return 0; }
  // Loads encoded elements as children; only a constructed node loads.
  virtual bool ParseBytes(const void* /*buffer*/, std::int64_t /*length*/) { return false; }
  // Writes the element when size is large enough (size becomes the number
  // written, result true); otherwise size becomes the length needed and
  // nothing is written (result false).
  virtual bool EncodeToBytes(std::uint8_t* /*buffer*/, std::int64_t& /*size*/) const { return false; }
  virtual bool ParseStream(Stream& /*stream*/, std::int64_t /*length*/) { return false; }
  virtual void EncodeToStream(Stream& /*stream*/) const {}

  std::uint8_t TagNumber() const noexcept { return Identifier & 0x1F; }
  bool HasType(std::uint8_t identifier, bool constructed) const {
    return Identifier == identifier && IsConstructedNode() == constructed;
  }

  // The identifier octet: class (bits 8-7), constructed (bit 6), tag number
  // (bits 5-1; 31 when the number is in LongTagNumber).
  std::uint8_t Identifier = 0;
  // When false, encoding writes the content alone.
  bool EmitHeader = true;
  // Read in, and written in, the indefinite-length form.
  bool IndefiniteLength = false;

 private:
  // (Here, in the room the one-octet fields leave before the next field.)
  // The node lives in the arena of the node that loaded it rather than on
  // the heap: its parent does not free it, the arena does.
  bool inArena_ = false;

 public:
  // Offset of the identifier octet in the input of the outermost load.
  std::int64_t StartOffset = 0;
  // Header and content octets as read (for a BIT STRING including the
  // unused-bits octet).
  std::int64_t ElementLength = 0;
  // Constructed nodes built by loading: identifier, tag-number and length octets.
  std::int32_t HeaderLength = 0;
  // 0 for a node created directly; one more than its parent's when loaded.
  std::int32_t Level = 0;
  // A tag number of 31 or more, big-endian (leading zero octets allowed);
  // used when the low five bits of Identifier are all ones.
  Bytes LongTagNumber;

 private:
  friend class detail::ChildList;
  friend class detail::TreeBuilder;
};

}  // namespace kwz::asn1
