#include "certs/asn1/constrained_tag.h"

#include <cstring>
#include <new>

#include "certs/asn1/der_encoder.h"
#include "certs/asn1/simple_tag.h"
#include "certs/asn1/tree_builder.h"

namespace kwz::asn1 {

std::int64_t TElASN1ConstrainedTag::EncodedLength() const { return detail::EncodedLengthOf(*this); }

bool TElASN1ConstrainedTag::EncodeToBytes(std::uint8_t* buffer, std::int64_t& size) const {
  return detail::EncodeNodeToBytes(*this, buffer, size);
}

void TElASN1ConstrainedTag::EncodeToStream(Stream& stream) const { detail::EncodeNodeToStream(*this, stream); }

bool TElASN1ConstrainedTag::ParseBytes(const void* buffer, std::int64_t length) {
  try {
    detail::TreeBuilder::LoadBytes(*this, buffer, length);
    return true;
  } catch (...) {
    return false;
  }
}

bool TElASN1ConstrainedTag::ParseStream(Stream& stream, std::int64_t length) {
  try {
    detail::TreeBuilder::LoadStream(*this, stream, length);
    return true;
  } catch (...) {
    return false;
  }
}

int TElASN1ConstrainedTag::AppendChild(bool constructed) {
  if (constructed) {
    children_.Append(std::make_unique<TElASN1ConstrainedTag>());
  } else {
    children_.Append(std::make_unique<TElASN1SimpleTag>());
  }
  return ChildCount() - 1;
}

TElASN1CustomTag* TElASN1ConstrainedTag::ChildAt(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[index];
}

bool TElASN1ConstrainedTag::DeleteChild(int index) {
  if (index < 0 || index >= ChildCount()) return false;
  // The open chain starts at a child of this node; freeing that child ends it.
  if (openIndefinite_ && !openIndefinite_->empty() && openIndefinite_->front() == children_[index]) {
    openIndefinite_->clear();
  }
  children_.Erase(index);
  return true;
}

void TElASN1ConstrainedTag::ClearChildren() {
  openIndefinite_.reset();  // every entry is a descendant being freed
  children_.Clear();  // before the arena: the list's storage may be there
  arena_.reset();     // and with it the nodes loaded into this one
}

void TElASN1ConstrainedTag::ResetNode() {
  ClearChildren();
  openIndefinite_.reset();
}

const std::vector<TElASN1ConstrainedTag*>& TElASN1ConstrainedTag::OpenIndefinite() const noexcept {
  static const std::vector<TElASN1ConstrainedTag*> kNoneOpen;
  return openIndefinite_ ? *openIndefinite_ : kNoneOpen;
}

bool TElASN1ConstrainedTag::JoinChildContents(std::uint8_t* buffer, std::int64_t& size) const {
  std::int64_t total = 0;
  for (const TElASN1CustomTag* child : children_) {
    if (child->IsConstructedNode()) return false;
    total += static_cast<const TElASN1SimpleTag&>(*child).DataSource.Size();
  }
  if (size < total || (buffer == nullptr && total > 0)) {
    size = total;
    return false;
  }
  std::int64_t written = 0;
  for (const TElASN1CustomTag* child : children_) {
    const auto& source = static_cast<const TElASN1SimpleTag&>(*child).DataSource;
    written += source.ReadSlice(buffer + written, source.Size(), 0);
  }
  size = written;
  return true;
}

namespace detail {

namespace {

// Runs the destructors that the nodes in [first, last) need. A first pass,
// without a turn per node, tells whether any does: as loaded, none.
template <class Node, class NeedsDestructor>
void FreeNodesInArena(std::uint8_t* first, std::uint8_t* last, NeedsDestructor needsDestructor) noexcept {
  const auto at = [](std::uint8_t* slot) -> const Node& { return *std::launder(reinterpret_cast<Node*>(slot)); };
  bool any = false;
  std::uint8_t* slot = first;
  // Four nodes a turn while there are that many left.
  for (; static_cast<std::size_t>(last - slot) >= 4 * sizeof(Node); slot += 4 * sizeof(Node)) {
    any |= needsDestructor(at(slot)) | needsDestructor(at(slot + sizeof(Node))) |
           needsDestructor(at(slot + 2 * sizeof(Node))) | needsDestructor(at(slot + 3 * sizeof(Node)));
  }
  for (; slot != last; slot += sizeof(Node)) any |= needsDestructor(at(slot));
  for (slot = first; any && slot != last; slot += sizeof(Node)) {
    auto* node = std::launder(reinterpret_cast<Node*>(slot));
    if (needsDestructor(*node)) node->Node::~Node();
  }
  ReleaseArenaBlock(first, static_cast<std::size_t>(last - first));
}

}  // namespace

// A node as loaded holds no memory of its own: its child list and its
// content are in the arena, and nothing else is set. Only a node changed
// since (a content or long tag number set, a child appended, a load into
// it) needs its destructor run. (Bitwise or: no turn per field.)
void FreeArenaConstructed(std::uint8_t* first, std::uint8_t* last) noexcept {
  FreeNodesInArena<TElASN1ConstrainedTag>(first, last, [](const TElASN1ConstrainedTag& node) {
    const auto word = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    return (word(node.LongTagNumber.data()) | word(node.arena_.get()) | word(node.openIndefinite_.get()) |
            static_cast<std::uintptr_t>(node.children_.HoldsMemory())) != 0;
  });
}

void FreeArenaPrimitives(std::uint8_t* first, std::uint8_t* last) noexcept {
  FreeNodesInArena<TElASN1SimpleTag>(first, last, [](const TElASN1SimpleTag& node) {
    const auto word = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    return (word(node.LongTagNumber.data()) | word(node.DataSource.held_.get())) != 0;
  });
}

}  // namespace detail
}  // namespace kwz::asn1
