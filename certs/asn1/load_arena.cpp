#include "certs/asn1/load_arena.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KWZ_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define KWZ_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define KWZ_POISON(block, size) ((void)(block), (void)(size))
#define KWZ_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace kwz::asn1::detail {
namespace {

// Chunks are powers of two from 4 KiB to 1 MiB (a larger single block gets
// a chunk of its own size).
constexpr std::size_t kSmallestChunk = 4096;
constexpr std::size_t kLargestChunk = 1 << 20;
constexpr int kChunkClasses = 9;  // 4 KiB .. 1 MiB
// Freed chunks kept per thread and class for the next load, so that loading
// one certificate after another does not go to the heap each time.
constexpr std::size_t kCachedPerClass = 2;

int ClassOf(std::size_t chunkSize) {
  const bool powerOfTwo = (chunkSize & (chunkSize - 1)) == 0;
  if (chunkSize < kSmallestChunk || chunkSize > kLargestChunk || !powerOfTwo) return -1;
  return std::countr_zero(chunkSize) - std::countr_zero(kSmallestChunk);
}

class ChunkCache {
 public:
  ChunkCache() = default;
  ChunkCache(const ChunkCache&) = delete;
  ChunkCache& operator=(const ChunkCache&) = delete;
  ~ChunkCache();

  struct Class {
    std::array<void*, kCachedPerClass> chunks{};
    std::size_t count = 0;
  };
  std::array<Class, kChunkClasses> classes;
};

thread_local bool tCacheGone = false;  // trivially destructible: valid to the very end
thread_local ChunkCache tCache;

ChunkCache::~ChunkCache() {
  tCacheGone = true;
  for (int c = 0; c < kChunkClasses; ++c) {
    for (std::size_t i = 0; i < classes[c].count; ++i) {
      KWZ_UNPOISON(classes[c].chunks[i], kSmallestChunk << c);
      ::operator delete(classes[c].chunks[i]);
    }
  }
}

void* TakeChunk(std::size_t size) {
  const int c = ClassOf(size);
  if (c >= 0 && !tCacheGone) {
    auto& cached = tCache.classes[static_cast<std::size_t>(c)];
    if (cached.count > 0) {
      void* chunk = cached.chunks[--cached.count];
      KWZ_UNPOISON(chunk, size);
      return chunk;
    }
  }
  return ::operator new(size);
}

void GiveBackChunk(void* chunk, std::size_t size) noexcept {
  KWZ_UNPOISON(chunk, size);
  const int c = ClassOf(size);
  if (c >= 0 && !tCacheGone) {
    auto& cached = tCache.classes[static_cast<std::size_t>(c)];
    if (cached.count < kCachedPerClass) {
      cached.chunks[cached.count++] = chunk;
      KWZ_POISON(chunk, size);
      return;
    }
  }
  ::operator delete(chunk);
}

}  // namespace

struct LoadArena::Chunk {
  Chunk* previous;
  std::size_t size;  // of the whole chunk, this header included
};

struct LoadArena::NodeSlab::Block {
  Block* newer;
  std::size_t slots;
  std::uint8_t* end;  // after the last slot
  std::uint8_t* Slots() noexcept { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

namespace {
// Room for a chunk's header, and for the arena in its first chunk, keeping
// what follows aligned to 16.
constexpr std::size_t kChunkHeader = 16;
constexpr std::size_t kArenaSize = (sizeof(LoadArena) + 15) & ~std::size_t{15};
// Node slots per block. The first block of each class has room for the
// nodes that the first load is expected to make: a certificate makes some
// thirty of each class per thousand octets, and needs ten octets of arena
// per octet of input (the size hint); more blocks are twice as large.
constexpr std::size_t kHintPerNodeSlot = 192;
constexpr std::size_t kFewestNodeSlots = 4;
constexpr std::size_t kLargestNodeBlock = 8192;
}  // namespace

LoadArena::LoadArena(Chunk* first, std::size_t chunkSize, std::size_t sizeHint) noexcept
    : last_(first),
      firstNodeSlots_(std::clamp(sizeHint / kHintPerNodeSlot, kFewestNodeSlots, kLargestNodeBlock)),
      next_(reinterpret_cast<std::uint8_t*>(first) + kChunkHeader + kArenaSize),
      end_(reinterpret_cast<std::uint8_t*>(first) + chunkSize),
      nextChunkSize_(std::min(chunkSize * 2, kLargestChunk)) {}

LoadArena* LoadArena::Create(std::size_t sizeHint) {
  static_assert(sizeof(Chunk) <= kChunkHeader);
  const std::size_t chunkSize =
      std::bit_ceil(std::clamp(sizeHint + kChunkHeader + kArenaSize, kSmallestChunk, kLargestChunk));
  auto* chunk = static_cast<Chunk*>(TakeChunk(chunkSize));
  chunk->previous = nullptr;
  chunk->size = chunkSize;
  return ::new (reinterpret_cast<std::uint8_t*>(chunk) + kChunkHeader) LoadArena(chunk, chunkSize, sizeHint);
}

void LoadArena::Destroy(LoadArena* arena) noexcept {
  if (arena == nullptr) return;
  arena->constructedNodes_.Free(FreeArenaConstructed);
  arena->primitiveNodes_.Free(FreeArenaPrimitives);
  Chunk* chunk = arena->last_;
  arena->~LoadArena();
  while (chunk != nullptr) {
    Chunk* previous = chunk->previous;
    GiveBackChunk(chunk, chunk->size);
    chunk = previous;
  }
}

void LoadArena::NodeSlab::AddBlock(std::size_t slotSize, LoadArena& arena) {
  const std::size_t slots = last_ == nullptr ? arena.firstNodeSlots_ : std::min(last_->slots * 2, kLargestNodeBlock);
  auto* block = ::new (arena.Allocate(sizeof(Block) + slots * slotSize)) Block{nullptr, slots, nullptr};
  block->end = block->Slots() + slots * slotSize;
  if (last_ == nullptr) {
    first_ = block;
  } else {
    last_->newer = block;
  }
  last_ = block;
  next_ = block->Slots();
  end_ = block->end;
}

void LoadArena::NodeSlab::Free(void (*free)(std::uint8_t* first, std::uint8_t* last) noexcept) const noexcept {
  for (Block* block = first_; block != nullptr; block = block->newer) {
    free(block->Slots(), block == last_ ? next_ : block->end);
  }
}

void* LoadArena::AllocateInNewChunk(std::size_t size) {
  std::size_t chunkSize = nextChunkSize_;
  if (size + kChunkHeader > chunkSize) chunkSize = size + kChunkHeader;  // a block of its own
  auto* chunk = static_cast<Chunk*>(TakeChunk(chunkSize));
  auto* start = reinterpret_cast<std::uint8_t*>(chunk) + kChunkHeader;
  // Chunks are listed newest first: the one holding the arena is given
  // back last.
  chunk->previous = last_;
  chunk->size = chunkSize;
  last_ = chunk;
  // A block of its own leaves the current chunk's free space in use.
  if (chunkSize == nextChunkSize_) {
    next_ = start + size;
    end_ = reinterpret_cast<std::uint8_t*>(chunk) + chunkSize;
    nextChunkSize_ = std::min(nextChunkSize_ * 2, kLargestChunk);
  }
  return start;
}

}  // namespace kwz::asn1::detail
