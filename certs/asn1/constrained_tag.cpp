#include "certs/asn1/constrained_tag.h"

#include <cstring>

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
    children_.push_back(std::make_unique<TElASN1ConstrainedTag>());
  } else {
    children_.push_back(std::make_unique<TElASN1SimpleTag>());
  }
  return ChildCount() - 1;
}

TElASN1CustomTag* TElASN1ConstrainedTag::ChildAt(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)].get();
}

bool TElASN1ConstrainedTag::DeleteChild(int index) {
  if (index < 0 || index >= ChildCount()) return false;
  // The open chain starts at a child of this node; freeing that child ends it.
  if (!openIndefinite_.empty() && openIndefinite_.front() == children_[static_cast<std::size_t>(index)].get()) {
    openIndefinite_.clear();
  }
  children_.erase(children_.begin() + index);
  return true;
}

void TElASN1ConstrainedTag::ClearChildren() {
  openIndefinite_.clear();  // every entry is a descendant being freed
  for (auto& child : children_) child.reset();
  children_.clear();
  arena_.reset();  // no node lives in it any more
}

void TElASN1ConstrainedTag::ResetNode() {
  ClearChildren();
  openIndefinite_.clear();
}

bool TElASN1ConstrainedTag::JoinChildContents(std::uint8_t* buffer, std::int64_t& size) const {
  std::int64_t total = 0;
  for (const auto& child : children_) {
    if (child->IsConstructedNode()) return false;
    total += static_cast<const TElASN1SimpleTag&>(*child).DataSource.Size();
  }
  if (size < total || (buffer == nullptr && total > 0)) {
    size = total;
    return false;
  }
  std::int64_t written = 0;
  for (const auto& child : children_) {
    const auto& source = static_cast<const TElASN1SimpleTag&>(*child).DataSource;
    written += source.ReadSlice(buffer + written, source.Size(), 0);
  }
  size = written;
  return true;
}

}  // namespace kwz::asn1
