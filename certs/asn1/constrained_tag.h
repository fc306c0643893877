#pragma once
// TElASN1ConstrainedTag: a constructed element with ordered children that it
// owns. A node created directly also serves as the root container: loading
// makes each top-level element of the input one of its children.

#include <cstdint>
#include <memory>
#include <vector>

#include "certs/asn1/child_list.h"
#include "certs/asn1/custom_tag.h"
#include "certs/asn1/load_arena.h"

namespace kwz::asn1 {

namespace detail {
class TreeBuilder;
}

class TElASN1ConstrainedTag : public TElASN1CustomTag {
 public:
  TElASN1ConstrainedTag() = default;

  bool IsConstructedNode() const override { return true; }
  std::int64_t EncodedLength() const override;
  // Appends the elements of the buffer as children (existing children stay).
  // Returns false on malformed input, keeping the children appended so far.
  // The tree keeps its own copy of the octets, never the caller's buffer.
  bool ParseBytes(const void* buffer, std::int64_t length) override;
  bool EncodeToBytes(std::uint8_t* buffer, std::int64_t& size) const override;
  // As ParseBytes, reading from the stream's position on: length octets, or
  // up to the end of the stream when length is 0. Offsets are stream
  // positions. Leaves the stream after the last octet read.
  bool ParseStream(Stream& stream, std::int64_t length) override;
  void EncodeToStream(Stream& stream) const override;

  // Appends a new child with default fields (constructed or primitive) and
  // returns its index.
  int AppendChild(bool constructed);
  // The child at index (borrowed), or nullptr outside 0 .. ChildCount() - 1.
  TElASN1CustomTag* ChildAt(int index) const;
  int ChildCount() const noexcept { return children_.Size(); }
  // Frees the child at index and closes the gap; false outside the range.
  bool DeleteChild(int index);
  // Frees all children, first to last.
  void ClearChildren();
  void ResetNode();
  // For constructed strings: the children's contents one after another.
  // False with size unchanged when a child is constructed; false with size
  // set to the total when size is smaller; otherwise copies, sets size and
  // returns true.
  bool JoinChildContents(std::uint8_t* buffer, std::int64_t& size) const;

  // Children read in the indefinite-length form whose end-of-contents marker
  // has not been met yet, outermost first (borrowed). The next load into
  // this node goes on filling the innermost.
  const std::vector<TElASN1ConstrainedTag*>& OpenIndefinite() const noexcept;

  // Loading from a stream leaves primitive contents longer than this in the
  // stream (0 = off); copied to every constructed child that loading creates.
  std::int32_t LargeContentThreshold = 0;

 private:
  friend class detail::TreeBuilder;
  friend void detail::FreeArenaConstructed(std::uint8_t* first, std::uint8_t* last) noexcept;

  // Memory outside the arena that a loaded node comes to hold when it is
  // changed: a child from the heap, a child list there, an arena of its own
  // or an open chain.
  bool HoldsMemory() const noexcept {
    return children_.HoldsMemory() || arena_ != nullptr || openIndefinite_ != nullptr;
  }

  // Memory of what loads into this node create, with the private copies of
  // their input that primitive contents point into. Declared before the
  // children, so that the children go first.
  detail::LoadArenaPtr arena_;
  detail::ChildList children_;
  // Made by the first element in the indefinite form that a load meets.
  std::unique_ptr<std::vector<TElASN1ConstrainedTag*>> openIndefinite_;
};

}  // namespace kwz::asn1
