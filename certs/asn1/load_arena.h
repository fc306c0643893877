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
// The nodes themselves belong to the arena too. A parent's child list
// refers to them, but freeing the list (or deleting a child) leaves them in
// place; the arena frees them all when it goes, in one pass over the slots
// it keeps them in, one run of slots per node class. That pass runs a
// node's destructor only when the node has come to hold memory of its own
// since it was loaded (a content set afterwards, say); a node as loaded
// holds none.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kwz::asn1::detail {

// Free the nodes of an arena that lie in [first, last), one after the other
// (defined with the node classes). Constructed nodes go oldest first, so
// that a parent goes before its children, then the primitive nodes.
void FreeArenaConstructed(std::uint8_t* first, std::uint8_t* last) noexcept;
void FreeArenaPrimitives(std::uint8_t* first, std::uint8_t* last) noexcept;

class LoadArena {
 public:
  // An arena whose first chunk holds sizeHint octets, the octets the first
  // load is expected to need. The arena itself lives at the start of that
  // chunk, so creating one costs a single allocation (none when a chunk of
  // the size is kept from an earlier load on this thread).
  static LoadArena* Create(std::size_t sizeHint);
  // Frees the arena's nodes, then gives back every chunk, the one holding
  // the arena last.
  static void Destroy(LoadArena* arena) noexcept;
  struct Deleter {
    void operator()(LoadArena* arena) const noexcept { Destroy(arena); }
  };

  LoadArena(const LoadArena&) = delete;
  LoadArena& operator=(const LoadArena&) = delete;

  // size octets aligned to 8, valid until the arena is destroyed.
  void* Allocate(std::size_t size) {
    size = (size + 7) & ~std::size_t{7};
    if (size <= static_cast<std::size_t>(end_ - next_)) {
      void* block = next_;
      next_ += size;
      return block;
    }
    return AllocateInNewChunk(size);
  }

 private:
  struct Chunk;
  LoadArena(Chunk* first, std::size_t chunkSize, std::size_t sizeHint) noexcept;
  ~LoadArena() = default;
  void* AllocateInNewChunk(std::size_t size);

  // The nodes of one class in the arena, oldest first: slots of the class's
  // size, in blocks taken from the arena. A pass over them needs no list.
  class NodeSlab {
   public:
    // Room for a node of slotSize octets (always the same for a slab).
    void* Take(std::size_t slotSize, LoadArena& arena) {
      if (next_ == end_) AddBlock(slotSize, arena);
      void* slot = next_;
      next_ += slotSize;
      return slot;
    }
    // Calls free with the slots of each block in use, oldest block first.
    void Free(void (*free)(std::uint8_t* first, std::uint8_t* last) noexcept) const noexcept;

    // For a loop that takes slots itself, keeping the free run [next, end)
    // in registers: the run now, a new one once that is used up, and the
    // first free slot handed back. Until then a pass over the slab stops
    // short of the slots taken (nodes that hold no memory of their own).
    std::uint8_t* RunNext() const noexcept { return next_; }
    std::uint8_t* RunEnd() const noexcept { return end_; }
    std::uint8_t* NewRun(std::size_t slotSize, LoadArena& arena) {
      AddBlock(slotSize, arena);
      return next_;
    }
    void HandBack(std::uint8_t* next) noexcept { next_ = next; }

   private:
    struct Block;
    void AddBlock(std::size_t slotSize, LoadArena& arena);
    Block* first_ = nullptr;
    Block* last_ = nullptr;
    std::uint8_t* next_ = nullptr;
    std::uint8_t* end_ = nullptr;
  };
  friend class TreeBuilder;  // takes the nodes' slots

  Chunk* last_;
  NodeSlab constructedNodes_;
  NodeSlab primitiveNodes_;
  std::size_t firstNodeSlots_;  // per class, in the first block
  std::uint8_t* next_;
  std::uint8_t* end_;
  std::size_t nextChunkSize_;
};

using LoadArenaPtr = std::unique_ptr<LoadArena, LoadArena::Deleter>;

// Arena memory that is no longer used: unreadable under the address
// sanitizer, so that a use after free is still caught; otherwise nothing.
inline void ReleaseArenaBlock([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(block, size);
#endif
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
