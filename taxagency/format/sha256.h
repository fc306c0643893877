#pragma once
// SHA-256 (FIPS 180-4) over data that arrives in pieces. Uses the processor's
// SHA extensions when it has them, a portable implementation otherwise; the
// choice is made once, at the first use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kwz::taxagency {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  // Compresses `blocks` 64-byte blocks of `data` into `state`.
  using CompressFunction = void (*)(uint32_t state[8], const uint8_t* data, size_t blocks);

  Sha256() noexcept;
  explicit Sha256(CompressFunction compress) noexcept;

  void Update(std::span<const uint8_t> data) noexcept;
  Sha256Digest Final() noexcept;  // the object is spent afterwards

  static Sha256Digest Of(std::span<const uint8_t> data) noexcept;

  // Both implementations, for tests and benchmarks; ShaNi is nullptr when
  // the processor lacks the extensions.
  static CompressFunction Portable() noexcept;
  static CompressFunction ShaNi() noexcept;

 private:
  CompressFunction compress_;
  uint32_t state_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t total_ = 0;
};

}  // namespace kwz::taxagency
