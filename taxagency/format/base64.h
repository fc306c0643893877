#pragma once
// Base64 (RFC 4648) for data that arrives in pieces.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kwz::taxagency {

// Writes lines of 64 characters, each ended by CR LF, the last one included.
class Base64LineEncoder {
 public:
  // Appends the text for `data` to `out` (whole lines only; up to 47 bytes
  // wait for the next call).
  void Encode(std::span<const uint8_t> data, std::string& out);
  // Appends the last, shorter line with its padding (nothing when empty).
  void Finish(std::string& out);

  // Length of the whole text for `bytes` input bytes.
  static uint64_t EncodedLength(uint64_t bytes) noexcept;

 private:
  uint8_t pending_[48];
  size_t pendingSize_ = 0;
};

// Reads Base64 text with or without line breaks; spaces, tabs, CR and LF
// anywhere are skipped. Padding may be present or missing at the end.
class Base64Decoder {
 public:
  // Decodes `text` into `out`, which must hold MaxDecodedSize(text.size())
  // bytes; returns the bytes written. Throws EngineError(kNotSignedDocument)
  // on a character outside the alphabet or data after the padding.
  size_t Decode(std::span<const char> text, uint8_t* out);
  // Writes what the last incomplete group holds; returns the bytes written.
  size_t Finish(uint8_t* out);

  // Decodes with the processor's vector instructions where it has them
  // (AVX2), else one group at a time; false forces the latter (tests and
  // benchmarks compare the two).
  explicit Base64Decoder(bool vectors = true) noexcept;

  static constexpr size_t MaxDecodedSize(size_t textSize) noexcept { return textSize / 4 * 3 + 3; }

 private:
  bool (*useBlocks_)(const uint8_t* in, uint8_t* out);  // 32 characters at a time, or nullptr
  uint32_t bits_ = 0;
  int count_ = 0;     // characters in the current group
  int padding_ = 0;   // '=' seen
};

}  // namespace kwz::taxagency
