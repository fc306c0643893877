/*
 * Manages the pointer array behind a node's children: storage comes from the heap or from a load's
 * arena, heapStorage_ tells which when the array is released, and ownsChildren_ marks that some
 * child came from the heap; a child whose inArena_ is set is only referred to and never deleted
 * here.
 */
#include "certs/asn1/child_list.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "certs/asn1/custom_tag.h"

namespace kwz::asn1::detail {

void ChildList::Append(std::unique_ptr<TElASN1CustomTag> child) {
  if (size_ == capacity_) Grow(size_ + 1, nullptr);
  items_[size_++] = child.release();
  ownsChildren_ = true;
}

void ChildList::Erase(std::int32_t index) noexcept {
  TElASN1CustomTag* child = items_[index];
  // Shifts the later pointers down one slot; erasing the last child moves nothing.
  std::memmove(items_ + index, items_ + index + 1, static_cast<std::size_t>(size_ - index - 1) * sizeof *items_);
  --size_;
  if (!child->inArena_) delete child;
}

void ChildList::Clear() noexcept {
  if (ownsChildren_) {
    for (std::int32_t i = 0; i < size_; ++i) {
      if (!items_[i]->inArena_) delete items_[i];
    }
  }
  if (heapStorage_) {
    ::operator delete(items_);
  } else if (items_ != nullptr) {
    ReleaseArenaBlock(items_, static_cast<std::size_t>(capacity_) * sizeof *items_);
  }
  items_ = nullptr;
  size_ = capacity_ = 0;
  heapStorage_ = ownsChildren_ = false;
}

void ChildList::Grow(std::int32_t needed, LoadArena* arena) {
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max() / 2;
  if (needed > kMost) throw std::bad_array_new_length();
  // Doubling: a full list of capacity 4 that needs 5 grows to 8.
  const std::int32_t capacity = std::max(needed, capacity_ * 2);
  const std::size_t octets = static_cast<std::size_t>(capacity) * sizeof *items_;
  auto** items = static_cast<TElASN1CustomTag**>(arena != nullptr ? arena->Allocate(octets) : ::operator new(octets));
  // The old pointers are copied before the old array is released.
  if (size_ > 0) std::memcpy(items, items_, static_cast<std::size_t>(size_) * sizeof *items_);
  if (heapStorage_) {
    ::operator delete(items_);
  } else if (items_ != nullptr) {
    ReleaseArenaBlock(items_, static_cast<std::size_t>(capacity_) * sizeof *items_);
  }
  items_ = items;
  capacity_ = capacity;
  heapStorage_ = arena == nullptr;
}

}  // namespace kwz::asn1::detail
