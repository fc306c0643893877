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

LoadArena::LoadArena(std::size_t sizeHint)
    : nextChunkSize_(std::bit_ceil(std::clamp(sizeHint + sizeof(Chunk), kSmallestChunk, kLargestChunk))) {}

LoadArena::~LoadArena() {
  while (last_ != nullptr) {
    Chunk* previous = last_->previous;
    GiveBackChunk(last_, last_->size);
    last_ = previous;
  }
}

void* LoadArena::AllocateInNewChunk(std::size_t size) {
  constexpr std::size_t kHeader = (sizeof(Chunk) + 15) & ~std::size_t{15};
  std::size_t chunkSize = nextChunkSize_;
  if (size + kHeader > chunkSize) chunkSize = size + kHeader;  // a block of its own
  auto* chunk = static_cast<Chunk*>(TakeChunk(chunkSize));
  chunk->previous = last_;
  chunk->size = chunkSize;
  last_ = chunk;
  auto* start = reinterpret_cast<std::uint8_t*>(chunk) + kHeader;
  // A block of its own leaves the current chunk's free space in use.
  if (chunkSize == nextChunkSize_) {
    next_ = start + size;
    end_ = reinterpret_cast<std::uint8_t*>(chunk) + chunkSize;
    nextChunkSize_ = std::min(nextChunkSize_ * 2, kLargestChunk);
  }
  return start;
}

}  // namespace kwz::asn1::detail
