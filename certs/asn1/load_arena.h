#pragma once
// Memory of loaded trees. Internal to the DER reader.
//
// Loading a certificate creates some hundred small objects: nodes, child
// lists, the private copy of the input. Allocating each from the general
// heap would cost several times the work of reading the octets, so a
// loading node keeps a LoadArena: its loads take memory from it by bumping
// a pointer, and it gives everything back at once when the node's children
// are cleared or the node is destroyed. Every node that a load creates
// descends from the loading node, so none outlives that memory.
//
// Nodes still have an owner each (std::unique_ptr): deleting a node runs its
// destructor as usual; only the memory of a node that came from an arena
// stays reserved until the arena goes.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kwz::asn1::detail {

class LoadArena {
 public:
  // sizeHint: octets the first load is expected to need.
  explicit LoadArena(std::size_t sizeHint);
  LoadArena(const LoadArena&) = delete;
  LoadArena& operator=(const LoadArena&) = delete;
  ~LoadArena();

  // size octets aligned to 16, valid until the arena is destroyed.
  void* Allocate(std::size_t size) {
    size = (size + 15) & ~std::size_t{15};
    if (size <= static_cast<std::size_t>(end_ - next_)) {
      void* block = next_;
      next_ += size;
      return block;
    }
    return AllocateInNewChunk(size);
  }

 private:
  struct Chunk;
  void* AllocateInNewChunk(std::size_t size);

  Chunk* last_ = nullptr;
  std::uint8_t* next_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::size_t nextChunkSize_;
};

// Arena memory that is no longer used: unreadable under the address
// sanitizer, so that a use after free is still caught; otherwise nothing.
inline void ReleaseArenaBlock([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(block, size);
#endif
}

// Memory for a node: from the arena when one is given, else from the heap.
// A 16-octet prefix records which, so that FreeNode does the right thing.
struct NodePrefix {
  LoadArena* arena;  // null: the node's memory came from the heap
  std::uint64_t unused;
};
static_assert(sizeof(NodePrefix) == 16);

inline void* AllocateNode(std::size_t size, LoadArena* arena) {
  void* block = arena != nullptr ? arena->Allocate(sizeof(NodePrefix) + size)
                                 : ::operator new(sizeof(NodePrefix) + size);
  auto* prefix = static_cast<NodePrefix*>(block);
  prefix->arena = arena;
  return prefix + 1;
}

inline void FreeNode(void* node, std::size_t size) noexcept {
  if (node == nullptr) return;
  auto* prefix = static_cast<NodePrefix*>(node) - 1;
  if (prefix->arena == nullptr) {
    ::operator delete(prefix);
  } else {
    ReleaseArenaBlock(prefix, sizeof(NodePrefix) + size);
  }
}

// Standard allocator over an arena (or the heap when the arena is null).
// A container keeps its allocator for life, so storage is always given back
// to where it came from.
template <class T>
class ArenaAllocator {
 public:
  using value_type = T;

  ArenaAllocator() noexcept = default;
  explicit ArenaAllocator(LoadArena* arena) noexcept : arena_(arena) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena_(other.arena()) {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    if (arena_ != nullptr) return static_cast<T*>(arena_->Allocate(n * sizeof(T)));
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept;

  LoadArena* arena() const noexcept { return arena_; }
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const noexcept {
    return arena_ == other.arena();
  }

 private:
  LoadArena* arena_ = nullptr;
};

template <class T>
void ArenaAllocator<T>::deallocate(T* p, std::size_t n) noexcept {
  if (arena_ != nullptr) {
    ReleaseArenaBlock(p, n * sizeof(T));
  } else {
    ::operator delete(p);
  }
}

}  // namespace kwz::asn1::detail
