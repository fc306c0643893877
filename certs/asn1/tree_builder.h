#pragma once
// Loading DER input into a node tree. Internal to the DER reader: the public
// entry points are TElASN1ConstrainedTag::ParseBytes and ParseStream.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/data_source.h"
#include "certs/asn1/simple_tag.h"
#include "runtime/stream.h"

namespace kwz::asn1::detail {

class TreeBuilder {
 public:
  // Append the elements of the input to root's children; raise the reader's
  // errors (children appended before a failure stay).
  static void LoadBytes(TElASN1ConstrainedTag& root, const void* buffer, std::int64_t length);
  static void LoadStream(TElASN1ConstrainedTag& root, Stream& stream, std::int64_t length);

  // Access for the loader to the parts of a node that only loading changes.
  using OpenChain = std::vector<TElASN1ConstrainedTag*>;
  // The node's open chain; null when it has none yet.
  static OpenChain* Open(TElASN1ConstrainedTag& node) { return node.openIndefinite_.get(); }
  static OpenChain& OpenForPush(TElASN1ConstrainedTag& node) {
    if (!node.openIndefinite_) node.openIndefinite_ = std::make_unique<OpenChain>();
    return *node.openIndefinite_;
  }
  // A new node in the load's arena, not yet anyone's child.
  template <class Node>
  static Node* NewNode(LoadArena& arena) {
    static_assert(alignof(Node) <= 8 && sizeof(Node) % 8 == 0);
    constexpr bool kConstructed = std::is_same_v<Node, TElASN1ConstrainedTag>;
    auto& slab = kConstructed ? arena.constructedNodes_ : arena.primitiveNodes_;
    Node* node = ::new (slab.Take(sizeof(Node), arena)) Node;
    node->inArena_ = true;
    return node;
  }
  // Room for the children that a node made by the load expects.
  static void ReserveChildren(TElASN1ConstrainedTag& node, std::size_t count, LoadArena& arena) {
    node.children_.ReserveLoaded(static_cast<std::int32_t>(count), arena);
  }
  // Appends a node made by the load to parent's children.
  static void AppendLoaded(TElASN1ConstrainedTag& parent, TElASN1CustomTag* node, LoadArena& arena) {
    parent.children_.AppendLoaded(node, arena);
  }
  // Content octets that live in a loading node's private copy of the input
  // (or in static storage).
  static void SetLoadedContent(TElASN1DataSource& content, const std::uint8_t* octets, std::int64_t length) {
    content.SetLoadedOctets(octets, length);
  }
  // Drops the entries of root's open indefinite-length chain from the first
  // one that is no longer a child of the entry before it (a node freed since
  // the last load); compares pointers only, never follows a dropped one.
  static void ReviveOpenIndefinite(TElASN1ConstrainedTag& root);

 private:
  // Appends the elements of an input in memory (the loading node's copy,
  // which it may change as the general loop does) to root's children, when
  // the input is plain: definite lengths, tag numbers below 31, no
  // end-of-contents marker, nothing out of place, at most 64 levels deep;
  // root has no open chain. Returns false,
  // with root unchanged, for any other input (the nodes made so far stay
  // unused in the arena): the general loop then reads it from its start.
  static bool LoadPlain(TElASN1ConstrainedTag& root, LoadArena& arena, std::uint8_t* data, std::int64_t size,
                        std::int64_t offsetBase);
  // For LoadPlain, which keeps each slab's free run in a local: a node of
  // type Node in the slot at `run` (a new run once that is used up), with
  // the fields every element read there has.
  template <class Node>
  static Node* PlaceNode(LoadArena::NodeSlab& slab, std::uint8_t*& run, LoadArena& arena, std::int64_t startOffset,
                         std::int64_t elementLength, std::int32_t level, std::uint8_t id);
  // The arena of the loading node, created by its first load.
  static LoadArena& ArenaFor(TElASN1ConstrainedTag& root, std::int64_t inputLength);
};

}  // namespace kwz::asn1::detail
