#pragma once
// Loading DER input into a node tree. Internal to the DER reader: the public
// entry points are TElASN1ConstrainedTag::ParseBytes and ParseStream.

#include <cstdint>
#include <memory>
#include <vector>

#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/data_source.h"
#include "runtime/stream.h"

namespace kwz::asn1::detail {

class TreeBuilder {
 public:
  // Append the elements of the input to root's children; raise the reader's
  // errors (children appended before a failure stay).
  static void LoadBytes(TElASN1ConstrainedTag& root, const void* buffer, std::int64_t length);
  static void LoadStream(TElASN1ConstrainedTag& root, Stream& stream, std::int64_t length);

  // Access for the loader to the parts of a node that only loading changes.
  template <class Node>
  static Node* Append(TElASN1ConstrainedTag& parent, std::unique_ptr<Node> child) {
    Node* raw = child.get();
    if (parent.children_.capacity() == 0) parent.children_.reserve(4);
    parent.children_.push_back(std::move(child));
    return raw;
  }
  static std::vector<TElASN1ConstrainedTag*>& Open(TElASN1ConstrainedTag& node) {
    return node.openIndefinite_;
  }
  // A constructed node whose child list lives in the load's arena.
  static std::unique_ptr<TElASN1ConstrainedTag> NewConstructed(LoadArena& arena) {
    return std::unique_ptr<TElASN1ConstrainedTag>(new (arena) TElASN1ConstrainedTag(&arena));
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
  // The arena of the loading node, created by its first load.
  static LoadArena& ArenaFor(TElASN1ConstrainedTag& root, std::int64_t inputLength);
};

}  // namespace kwz::asn1::detail
