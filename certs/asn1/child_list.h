#pragma once
// The children of a constructed node, in order. Internal to the DER reader.
//
// A child from the heap (made by AppendChild) belongs to the list, which
// frees it when it is deleted or cleared and when the list goes. A child
// made by a load belongs to that load's arena (see load_arena.h); the list
// only refers to it. The list's storage is on the heap, or in an arena: a
// load gives each node it fills an array of exactly its children.

#include <cstdint>
#include <memory>

#include "certs/asn1/load_arena.h"

namespace kwz::asn1 {
class TElASN1CustomTag;
}

namespace kwz::asn1::detail {

class ChildList {
 public:
  ChildList() noexcept = default;
  ChildList(const ChildList&) = delete;
  ChildList& operator=(const ChildList&) = delete;
  ~ChildList() { Clear(); }

  std::int32_t Size() const noexcept { return size_; }
  // index must be within 0 .. Size() - 1.
  TElASN1CustomTag* operator[](std::int32_t index) const noexcept { return items_[index]; }
  TElASN1CustomTag* const* begin() const noexcept { return items_; }
  TElASN1CustomTag* const* end() const noexcept { return items_ + size_; }

  // Appends a child from the heap, which the list then owns.
  void Append(std::unique_ptr<TElASN1CustomTag> child);
  // For a load: room in arena for count children, in a list that has none.
  void ReserveLoaded(std::int32_t count, LoadArena& arena) {
    items_ = static_cast<TElASN1CustomTag**>(arena.Allocate(static_cast<std::size_t>(count) * sizeof *items_));
    capacity_ = count;
  }
  // Appends a child that a load made in arena; more room comes from the
  // arena as well.
  void AppendLoaded(TElASN1CustomTag* child, LoadArena& arena) {
    if (size_ == capacity_) Grow(size_ + 1, &arena);
    items_[size_++] = child;
  }
  // For a load, room that it fills before anyone reads the list: room for
  // count more children (taken now, so that AppendRoom cannot fail) ...
  void ReserveMore(std::int32_t count, LoadArena& arena) {
    if (count > capacity_ - size_) Grow(size_ + count, &arena);
  }
  // ... those count children at the end, their room returned ...
  TElASN1CustomTag** AppendRoom(std::int32_t count) noexcept {
    TElASN1CustomTag** room = items_ + size_;
    size_ += count;
    return room;
  }
  // ... or, for a list that has none, exactly count children at items.
  void AdoptRoom(TElASN1CustomTag** items, std::int32_t count) noexcept {
    items_ = items;
    size_ = capacity_ = count;
  }
  // Removes the child at index (within the range), freeing it when the list
  // owns it.
  void Erase(std::int32_t index) noexcept;
  // Removes every child, freeing those it owns first to last, and gives up
  // its storage.
  void Clear() noexcept;

  // Memory of its own: storage on the heap, or a child from there.
  bool HoldsMemory() const noexcept { return heapStorage_ | ownsChildren_; }

 private:
  // Room for needed children: at least twice the present room, from the
  // arena when one is given, else from the heap.
  void Grow(std::int32_t needed, LoadArena* arena);

  TElASN1CustomTag** items_ = nullptr;
  std::int32_t size_ = 0;
  std::int32_t capacity_ = 0;
  bool heapStorage_ = false;   // items_ came from the heap
  bool ownsChildren_ = false;  // a child from the heap may be among the items
};

}  // namespace kwz::asn1::detail
