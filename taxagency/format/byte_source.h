#pragma once
// Where the bytes of an operation's input come from: a file on Windows, a
// piece of memory in tests and fuzzing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kwz::taxagency {

// Size of the pieces in which files are read and written.
constexpr size_t kIoChunk = 1 << 20;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `max` bytes into `buffer`; 0 only at the end. Throws
  // EngineError when the input cannot be read.
  virtual size_t Read(uint8_t* buffer, size_t max) = 0;
};

// The bytes of a piece of memory that outlives the source.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) noexcept : bytes_(bytes) {}
  size_t Read(uint8_t* buffer, size_t max) override;

 private:
  std::span<const uint8_t> bytes_;
};

// The bytes of another source, telling an observer after each read how many
// have been read so far out of `total`.
class ObservedSource : public ByteSource {
 public:
  using Observer = std::function<void(uint64_t done, uint64_t total)>;
  // `inner` and `observer` are borrowed; an empty observer hears nothing.
  ObservedSource(ByteSource& inner, uint64_t total, const Observer& observer) noexcept
      : inner_(inner), total_(total), observer_(observer) {}
  size_t Read(uint8_t* buffer, size_t max) override;

 private:
  ByteSource& inner_;
  uint64_t total_;
  uint64_t done_ = 0;
  const Observer& observer_;
};

}  // namespace kwz::taxagency
